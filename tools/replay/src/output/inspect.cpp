/*
 * Reads a price file from end to end and prints what was recognised in it. The reader works out
 * the layout first, and that is printed even if the file is then refused. After that the rows pass
 * through one Gathered, which keeps counts, the outer times, gaps and a histogram of spreads but
 * no rows, and the closing lines are printed from it. A refusal, at the start or midway through
 * the rows, ends the output with a "refused" line and the answer 1.
 */
#include "output/inspect.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "input/compressed_source.h"
#include "input/csv_reader.h"
#include "input/skipped_rows.h"
#include "input/times/time_text.h"
#include "model/input_error.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;
// Only this many gaps are printed with their times; the rest are counted.
constexpr std::size_t kGapsShown = 3;

// Pads to a column of 12, so "rows" gets eight spaces after it. A longer label would be cut to 12.
// An empty label gives the indent of a continuation line.
std::string Label(const char* label) {
  std::string text(label);
  text.resize(12, ' ');
  return text;
}

std::string SeparatorName(char separator) {
  switch (separator) {
    case '\t':
      return "tab";
    default:
      return std::string("'") + separator + "'";
  }
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// What the rows hold, gathered as they are read.
struct Gathered {
  std::size_t rows = 0;
  // The two times mean something only once rows is above 0.
  double first = 0;
  double last = 0;
  std::size_t gaps = 0;
  std::vector<std::pair<double, double>> shownGaps;
  std::map<long long, std::size_t> spreads;  // in tenths of a point
  // Takes the rows one at a time in file order, since each is compared with the one before it.
  void Time(double time) {
    // The absolute difference lets rows that run backwards in time show their gaps as well. A step
    // of exactly one day is no gap.
    if (rows > 0 && std::fabs(time - last) > kDay) {
      ++gaps;
      if (shownGaps.size() < kGapsShown) {
        shownGaps.emplace_back(last, time);
      }
    }
    if (rows == 0) {
      first = time;
    }
    last = time;
    ++rows;
  }
  // Rounds to tenths so that nearly equal spreads share one count: 1.26 points becomes 13.
  // Infinities and NaN, such as a division by a zero point size gives, are left out because
  // llround has no defined result for them.
  void Spread(double points) {
    if (std::isfinite(points)) {
      ++spreads[std::llround(points * 10)];
    }
  }
  // Walks the histogram upwards until half of the spreads are covered. With an even count this
  // gives the lower of the two middle values: for 1.0, 1.2, 2.0 and 2.0 the count reaches 2 of 4
  // at 1.2, which is the answer.
  [[nodiscard]] double Median() const {
    std::size_t total = 0;
    for (const auto& [tenths, count] : spreads) {
      total += count;
    }
    std::size_t seen = 0;
    for (const auto& [tenths, count] : spreads) {
      seen += count;
      if (2 * seen >= total) {
        return static_cast<double>(tenths) / 10;
      }
    }
    // Reached only with no spreads at all; Inspect checks for that before it asks.
    return std::nan("");
  }
};

void PrintLayout(std::ostream& out, const PriceReader& reader, const std::string& compression,
                 std::uint64_t bytes) {
  const PriceLayout& layout = reader.Layout();
  out << Label("file") << reader.Name();
  if (!compression.empty()) {
    out << " (" << compression << ")";
  } else if (bytes > 0) {
    out << " (" << bytes << " bytes)";
  }
  out << "\n" << Label("separator") << SeparatorName(layout.separator) << "\n";
  out << Label("header");
  if (!layout.header) {
    out << "none: line 1 holds prices";
  } else if (layout.namesGiven) {
    out << "line 1, skipped: the columns are named by --columns";
  } else {
    out << "line 1";
  }
  out << "\n";
  // The header and the first row may differ in length, so the longer one sets the count and each
  // access below checks its own list.
  const std::size_t columns = std::max(layout.names.size(), layout.firstRow.size());
  for (std::size_t i = 0; i < columns; ++i) {
    out << Label(i == 0 ? "columns" : "") << i + 1 << ": ";
    if (i < layout.roles.size()) {
      const ColumnRole role = layout.roles[i];
      out << (role == ColumnRole::Ignored ? "ignored" : RoleName(role));
      // The column numbers in the layout count from 0, and a negative one means there is no such
      // column.
      if (role == ColumnRole::Time && layout.timeOfDay >= 0) {
        out << " (the date, joined with column " << layout.timeOfDay + 1 << ")";
      }
    } else if (!layout.names.empty()) {
      out << "ignored";
    } else {
      out << "not named";
    }
    if (i < layout.names.size()) {
      out << (layout.namesGiven ? ", named '" : ", header '") << layout.names[i] << "'";
    }
    if (i < layout.firstRow.size()) {
      out << ", first row '" << layout.firstRow[i] << "'";
    }
    out << "\n";
  }
}

void PrintKind(std::ostream& out, const PriceReader& reader) {
  const PriceLayout& layout = reader.Layout();
  out << Label("prices");
  // The order of the tests matters: trades are also of the kind Ticks, so they must be caught
  // before the plain tick case.
  if (layout.kind == PriceKind::Ticks && layout.askFromSpread) {
    out << "trades: one price a row, replayed as the bid; the ask is the bid plus --spread";
  } else if (layout.kind == PriceKind::Ticks) {
    out << "ticks: bid and ask";
  } else if (layout.askBars) {
    out << "bars of bid prices and bars of ask prices";
  } else if (layout.spread >= 0) {
    out << "bars of bid prices, with their spread in points";
  } else {
    out << "bars of bid prices, no spread column (the replay takes --spread)";
  }
  out << "\n" << Label("times") << layout.times.Describe() << "\n";
  out << Label("zone") << layout.times.Zone() << "\n";
}

}  // namespace

int Inspect(const InspectRequest& request, std::ostream& out) {
  std::unique_ptr<ByteSource> source = OpenPrices(request.path, request.name);
  // The compression and size are taken now because the source is moved into the reader below and
  // is null afterwards.
  const std::string compression = CompressionOf(*source);
  const std::uint64_t bytes = source->Size();
  PriceReader reader(request.name, std::move(source), request.format, ReaderMode::Inspect);
  // Comes before the check for a refusal, so that a user whose file is refused still sees how its
  // columns were taken.
  PrintLayout(out, reader, compression, bytes);
  if (const InputError* refusal = reader.Refusal()) {
    out << Label("refused") << refusal->what() << "\n";
    return 1;
  }
  PrintKind(out, reader);
  const PriceLayout& layout = reader.Layout();
  const double suggested = SuggestedPointSize(layout);
  // A point size from the settings wins over the suggested one; spreads worked out from two prices
  // are divided by it.
  const double point = request.pointSize > 0 ? request.pointSize : suggested;
  Gathered gathered;
  try {
    ThreadPool pool(JobsFor(request.jobs));
    if (reader.Kind() == PriceKind::Ticks) {
      const auto take = [&](std::span<const Quote> quotes) {
        for (const Quote& quote : quotes) {
          gathered.Time(quote.time);
          gathered.Spread((quote.ask - quote.bid) / point);
        }
      };
      // Rows that run newest first are read one by one on this thread. Otherwise the pool's reader
      // hands over blocks of rows, and both ways end in the same take.
      if (layout.newestFirst) {
        Quote quote{};
        while (reader.NextTick(quote)) {
          take(std::span<const Quote>(&quote, 1));
        }
      } else {
        ReadTicks(reader, pool, [&](std::vector<Quote>& quotes, std::uint64_t) { take(quotes); });
      }
    } else {
      const auto take = [&](std::span<const Bar> bars) {
        for (const Bar& bar : bars) {
          gathered.Time(bar.time);
          // Two sets of bars give a spread in price, which is divided into points; a spread column
          // already holds points and is used as it stands. With a point of 0.01, closes of 1.50
          // and 1.53 make 3 points.
          gathered.Spread(layout.askBars ? (bar.askClose - bar.close) / point : bar.spread);
        }
      };
      if (layout.newestFirst) {
        Bar bar{};
        while (reader.NextBar(bar)) {
          take(std::span<const Bar>(&bar, 1));
        }
      } else {
        ReadBars(reader, pool, [&](std::vector<Bar>& bars, std::uint64_t) { take(bars); });
      }
    }
  } catch (const InputError& error) {
    // An error midway drops what was gathered so far: no row count, gaps or spread are printed.
    out << Label("refused") << error.what() << "\n";
    return 1;
  }
  if (gathered.rows > 0) {
    std::string firstText = layout.firstRow[static_cast<std::size_t>(layout.time)];
    if (layout.timeOfDay >= 0) {
      firstText += " " + layout.firstRow[static_cast<std::size_t>(layout.timeOfDay)];
    }
    // These are the first and last rows as the file has them, so in a newest-first file "first" is
    // the later time.
    out << Label("first") << FormatTime(gathered.first) << " UTC (line " << layout.firstRowLine
        << ": '" << firstText << "')\n";
    out << Label("last") << FormatTime(gathered.last) << " UTC\n";
  }
  out << Label("rows") << gathered.rows << "\n";
  out << Label("order")
      << (layout.newestFirst ? "newest first: the replay refuses it; reverse the rows first"
                             : "oldest first")
      << "\n";
  out << Label("gaps");
  if (gathered.gaps == 0) {
    out << "none longer than a day";
  } else {
    out << gathered.gaps << " longer than a day";
    for (std::size_t i = 0; i < gathered.shownGaps.size(); ++i) {
      const auto& [from, to] = gathered.shownGaps[i];
      out << (i == 0 ? ": " : ", ") << FormatTime(from) << " to " << FormatTime(to) << " ("
          << FormatDuration(std::fabs(to - from)) << ")";
    }
    if (gathered.gaps > gathered.shownGaps.size()) {
      out << ", ...";
    }
  }
  out << "\n" << Label("spread");
  // The reasons for having no spread come before the test for an empty histogram, so that "no
  // rows" is said only of a file that could have given one.
  if (layout.askFromSpread) {
    out << "none: a trade has one price (the replay takes --spread)";
  } else if (layout.kind == PriceKind::Bars && !layout.askBars && layout.spread < 0) {
    out << "none in the file (the replay takes --spread)";
  } else if (gathered.spreads.empty()) {
    out << "no rows";
  } else {
    out << "median " << Fixed(gathered.Median(), 1) << " points"
        << (layout.askBars ? " (ask close - bid close)" : "")
        << (layout.kind == PriceKind::Ticks || layout.askBars ? " of " + PlainNumber(point)
                                                              : std::string());
  }
  out << "\n" << Label("point size");
  if (suggested > 0) {
    out << PlainNumber(suggested) << " suggested: the prices are written with "
        << DecimalsText(layout.decimals);
    // The warning's text is not printed; whether it is empty only tells if the given size fits.
    if (request.pointSize > 0 &&
        !PointSizeWarning(reader.Name(), layout, request.pointSize).empty()) {
      out << "; the settings' PointSize " << PlainNumber(request.pointSize) << " does not fit";
    }
  } else {
    out << "no prices to suggest one";
  }
  out << "\n";
  if (reader.SkipsBadRows() && reader.Skipped().count > 0) {
    out << Label("left out") << reader.Skipped().count << " bad rows (--skip-bad-rows)";
    for (const InputError& error : reader.Skipped().first) {
      out << "\n" << Label("") << error.what();
    }
    out << "\n";
  }
  // Bad rows that were left out don't change the answer.
  return 0;
}

}  // namespace tarnvex::replay
