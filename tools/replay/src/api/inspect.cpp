// inspect: what the engine makes of a price file before anything is
// replayed, read through the same reader as a replay.
#include <tarnvex/replay/replay.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "api/opened_prices.h"
#include "input/compressed_source.h"
#include "input/layout/layout_steps.h"
#include "input/layout/point_size.h"
#include "input/times/time_zone.h"

namespace tarnvex::replay {
namespace {

// A step of more than this many seconds between neighbouring rows counts as a gap; a step of
// exactly one day does not.
constexpr double kDay = 86400;
// Gaps beyond this many are still counted, but their two times are not kept.
constexpr std::size_t kGapsShown = 3;

// What the rows hold, gathered as they are read.
class Gathered {
 public:
  // The result is held by reference and must outlive this object. Times and gaps go straight into
  // it, while the spreads stay here until Median is called.
  explicit Gathered(InspectResult& result) : result_(result) {}
  void Time(double time) {
    InspectResult& r = result_;
    // The absolute value lets times that run downwards be tested too, and rows > 0 keeps the first
    // row from being compared with an unset last. For times 0, 86400 and 172801 only the second
    // step, 86401 seconds, is a gap.
    if (r.rows > 0 && std::fabs(time - r.last) > kDay) {
      ++r.gaps;
      if (r.someGaps.size() < kGapsShown) {
        r.someGaps.emplace_back(r.last, time);
      }
    }
    if (r.rows == 0) {
      r.first = time;
    }
    // Set after the gap test, which still needs the previous row's time.
    r.last = time;
    ++r.rows;
  }
  void Spread(double points) {
    // Dividing by a point of 0 gives infinity or NaN, for which llround has no defined result, so
    // such a row adds no spread.
    if (std::isfinite(points)) {
      // Counting by tenths makes memory grow with the number of different spreads, not with the
      // rows: 1.26 points is counted under 13 and reads back as 1.3.
      ++spreads_[std::llround(points * 10)];
    }
  }
  [[nodiscard]] std::optional<double> Median() const {
    std::size_t total = 0;
    for (const auto& [tenths, count] : spreads_) {
      total += count;
    }
    std::size_t seen = 0;
    for (const auto& [tenths, count] : spreads_) {
      seen += count;
      // The map is walked in rising order until half the rows are covered, so an even count gives
      // the lower middle value. With 1.0 twice, 1.2 once and 1.5 once, seen is 2 of 4 at the first
      // entry and the median is 1.0. With no spreads the loop never runs and there is no median.
      if (2 * seen >= total) {
        return static_cast<double>(tenths) / 10;
      }
    }
    return std::nullopt;
  }

 private:
  InspectResult& result_;
  std::map<long long, std::size_t> spreads_;  // in tenths of a point
};

void TakeLayout(const PriceReader& reader, InspectResult& r) {
  const PriceLayout& layout = reader.Layout();
  r.separator = layout.separator;
  r.quoted = layout.quoted;
  r.skipRows = layout.skipRows;
  for (const SkippedLine& line : layout.skipped) {
    r.skippedLines.push_back(InspectResult::SkippedLine{line.number, line.text, line.why});
  }
  r.header = layout.header;
  r.headerLine = layout.headerLine;
  r.namesGiven = layout.namesGiven;
  r.guessed = layout.guessed;
  r.names = layout.names;
  r.codePage = layout.codePage;
  r.firstRow = layout.firstRow;
  r.firstRowLine = layout.firstRowLine;
  for (const ColumnRole role : layout.roles) {
    r.roles.emplace_back(RoleName(role));
  }
  r.timeColumn = layout.time;
  r.timeOfDayColumn = layout.timeOfDay;
  r.kind = layout.kind;
  r.trades = layout.askFromSpread;
  r.askBars = layout.askBars;
  r.spreadColumn = layout.spread >= 0;
  r.times = layout.times.Describe();
  r.zone = layout.times.Zone();
  r.decimalComma = layout.decimalComma;
  r.decimalCommaGiven = layout.decimalCommaGiven;
  r.thousands = layout.thousands;
  r.newestFirst = layout.newestFirst;
  r.decimals = layout.decimals;
  r.suggestedPointSize = SuggestedPointSize(layout);
  r.pointSizeFromStep = PointSizeFromStep(layout);
  if (layout.time >= 0 && static_cast<std::size_t>(layout.time) < layout.firstRow.size()) {
    r.firstLine = layout.firstRowLine;
    r.firstText = layout.firstRow[static_cast<std::size_t>(layout.time)];
    if (layout.timeOfDay >= 0 &&
        static_cast<std::size_t>(layout.timeOfDay) < layout.firstRow.size()) {
      r.firstText += " " + layout.firstRow[static_cast<std::size_t>(layout.timeOfDay)];
    }
  }
}

// Every row, for the times, the gaps and the spread.
void GatherRows(PriceRows& rows, ThreadPool& pool, double point, bool askBars, InspectResult& r) {
  Gathered gathered(r);
  if (rows.Kind() == PriceKind::Ticks) {
    rows.ReadTicks(pool, [&](std::vector<Quote>& quotes, std::uint64_t) {
      for (const Quote& quote : quotes) {
        gathered.Time(quote.time);
        gathered.Spread((quote.ask - quote.bid) / point);
      }
    });
  } else {
    rows.ReadBars(pool, [&](std::vector<Bar>& bars, std::uint64_t) {
      for (const Bar& bar : bars) {
        gathered.Time(bar.time);
        gathered.Spread(askBars ? (bar.askClose - bar.close) / point : bar.spread);
      }
    });
  }
  r.medianSpread = gathered.Median();
}

void ReadRows(PriceReader& reader, ThreadPool& pool, double point, InspectResult& r) {
  FileRows rows(reader);
  GatherRows(rows, pool, point, reader.Layout().askBars, r);
  for (const SkippedLine& line : reader.Footer()) {
    r.footer.push_back(InspectResult::SkippedLine{line.number, line.text, line.why});
  }
  // Read row by row (rows left out, a file newest first): the first row
  // kept, as the reader saw it.
  if (reader.First().known) {
    r.firstLine = reader.First().line;
    r.firstText = reader.First().text;
  }
}

// The columns given, by their names in memory, with the values of the
// first rows among them counted for the PointSize they suggest.
struct GivenColumn {
  const char* name;
  std::span<const double> values;
  bool price;  // a price, not a spread in points
};
std::vector<GivenColumn> GivenColumns(const PriceColumns& c) {
  const std::vector<GivenColumn> all = {
      {"bid", c.bid, true},          {"ask", c.ask, true},        {"price", c.price, true},
      {"open", c.open, true},        {"high", c.high, true},      {"low", c.low, true},
      {"close", c.close, true},      {"spread", c.spread, false}, {"ask_open", c.askOpen, true},
      {"ask_high", c.askHigh, true}, {"ask_low", c.askLow, true}, {"ask_close", c.askClose, true}};
  std::vector<GivenColumn> given;
  for (const GivenColumn& column : all) {
    if (column.values.data() != nullptr || !column.values.empty()) {
      given.push_back(column);
    }
  }
  return given;
}

// Prices in memory: their columns, kind and rows, checked as a replay
// checks them; columns that make no prices throw as they would for it.
InspectResult InspectMemory(const Request& request) {
  CheckJobs(request.jobs);
  InspectResult result;
  result.inMemory = true;
  result.file = request.prices.name;
  const PriceColumns& columns = *request.prices.columns;
  const std::vector<GivenColumn> given = GivenColumns(columns);
  result.names.emplace_back("time");
  for (const GivenColumn& column : given) {
    result.names.emplace_back(column.name);
  }
  result.roles = result.names;
  result.namesGiven = true;
  result.timeColumn = 0;
  OpenedPrices opened(request);
  PriceRows& rows = opened.Rows();
  result.layoutRead = true;
  result.kind = rows.Kind();
  result.trades = rows.AskFromSpread();
  result.askBars = rows.HasAskBars();
  result.spreadColumn = rows.HasSpread();
  result.times = "nanoseconds since 1970-01-01";
  const LayoutOptions& layout = request.layout;
  if (!layout.timezone.empty() || !layout.utcOffset.empty()) {
    const std::shared_ptr<const LocalClock> clock = layout.timezone.empty()
                                                        ? LocalClock::Offset(layout.utcOffset)
                                                        : LocalClock::Zone(layout.timezone);
    result.zone = clock->Name() + " (" + clock->Option() + "), converted to UTC";
  } else {
    result.zone = "UTC";
  }
  // The decimals of the prices of the first rows, as a file's are counted.
  PriceLayout counted;
  std::vector<double> sample;
  const std::size_t sampled = std::min(columns.time.size(), kSampleRows);
  for (std::size_t i = 0; i < sampled; ++i) {
    for (const GivenColumn& column : given) {
      if (column.price) {
        sample.push_back(column.values[i]);
      }
    }
  }
  CountValueDecimals(sample, counted);
  result.decimals = counted.decimals;
  result.suggestedPointSize = SuggestedPointSize(counted);
  result.pointSizeFromStep = PointSizeFromStep(counted);
  const double pointSize = request.settings.params[PointSize];
  result.pointSize = pointSize > 0 ? pointSize : 0;
  result.spreadPoint = result.pointSize > 0 ? result.pointSize : result.suggestedPointSize;
  if (columns.time.empty()) {
    result.rowsRead = true;
    return result;
  }
  try {
    const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
    GatherRows(rows, *pool, result.spreadPoint, result.askBars, result);
  } catch (const InputError& error) {
    result.refusal = error;
    return result;
  }
  result.rowsRead = true;
  result.firstLine = 1;
  result.pointSizeFits =
      result.pointSize == 0 || PointSizeWarning(result.file, counted, result.pointSize).empty();
  RunContext noted;
  opened.Note(noted);
  result.skipped = noted.skipped;
  return result;
}

}  // namespace

InspectResult Inspect(const Request& request) {
  if (request.prices.InMemory()) {
    return InspectMemory(request);
  }
  CheckJobs(request.jobs);
  InspectResult result;
  result.file = request.prices.name;
  std::unique_ptr<ByteSource> source = OpenPrices(request.prices.path, request.prices.name);
  result.compression = CompressionOf(*source);
  result.bytes = source->Size();
  std::unique_ptr<PriceReader> opened;
  try {
    opened = std::make_unique<PriceReader>(request.prices.name, std::move(source), request.layout,
                                           ReaderMode::Inspect);
  } catch (const UsageError& error) {
    throw RemarkLayout(error, request.layout);
  }
  PriceReader& reader = *opened;
  TakeLayout(reader, result);
  if (const InputError* refusal = reader.Refusal()) {
    result.refusal = *refusal;
    return result;
  }
  result.layoutRead = true;
  const double given = request.settings.params[PointSize];
  result.pointSize = given > 0 ? given : 0;
  result.spreadPoint = result.pointSize > 0 ? result.pointSize : result.suggestedPointSize;
  try {
    const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
    ReadRows(reader, *pool, result.spreadPoint, result);
  } catch (const InputError& error) {
    result.refusal = error;
    return result;
  }
  result.rowsRead = true;
  result.pointSizeFits = result.pointSize == 0 ||
                         PointSizeWarning(reader.Name(), reader.Layout(), result.pointSize).empty();
  if (reader.SkipsBadRows()) {
    result.skipped = reader.Skipped();
  }
  return result;
}

}  // namespace tarnvex::replay
