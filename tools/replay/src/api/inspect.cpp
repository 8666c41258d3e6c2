// inspect: what the engine makes of a price file before anything is
// replayed, read through the same reader as a replay.
#include <tarnvex/replay/replay.h>

#include <cmath>
#include <map>

#include "api/opened_prices.h"
#include "input/compressed_source.h"
#include "input/layout/point_size.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;
constexpr std::size_t kGapsShown = 3;

// What the rows hold, gathered as they are read.
class Gathered {
 public:
  explicit Gathered(InspectResult& result) : result_(result) {}
  void Time(double time) {
    InspectResult& r = result_;
    if (r.rows > 0 && std::fabs(time - r.last) > kDay) {
      ++r.gaps;
      if (r.someGaps.size() < kGapsShown) {
        r.someGaps.emplace_back(r.last, time);
      }
    }
    if (r.rows == 0) {
      r.first = time;
    }
    r.last = time;
    ++r.rows;
  }
  void Spread(double points) {
    if (std::isfinite(points)) {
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

void ReadRows(PriceReader& reader, ThreadPool& pool, double point, InspectResult& r) {
  const PriceLayout& layout = reader.Layout();
  Gathered gathered(r);
  FileRows rows(reader);
  if (reader.Kind() == PriceKind::Ticks) {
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
        gathered.Spread(layout.askBars ? (bar.askClose - bar.close) / point : bar.spread);
      }
    });
  }
  r.medianSpread = gathered.Median();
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

}  // namespace

InspectResult Inspect(const Request& request) {
  if (request.prices.InMemory()) {
    throw UsageError("inspect reads a price file; prices in memory are laid out already");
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
