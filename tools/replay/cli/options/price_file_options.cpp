#include "cli/options/price_file_options.h"

#include <tarnvex/replay/errors.h>

#include "util/text.h"

namespace tarnvex::replay::cli {
namespace {

std::vector<Path> PathsOf(const std::string& path) {
  if (path.empty()) {
    return {};
  }
  if (path == "all") {
    return {std::begin(kAllPaths), std::end(kAllPaths)};
  }
  const auto found = FindPath(path);
  if (!found) {
    throw UsageError("--path: " + QuoteInput(path) +
                     " is none of ohlc, olhc, pessimistic, optimistic, close, all");
  }
  return {*found};
}

}  // namespace

void PriceFileOptions::Add(CLI::App& app, bool withPaths) {
  app.add_option("prices", prices,
                 "price file: ticks (time, bid, ask), trades (time, price) or bars (time, open, "
                 "high, low, close, optional spread or ask bars); .gz and .zst are unpacked; - "
                 "reads standard input");
  const char* group = "Price file";
  app.add_option("--columns", layout.columns,
                 "the columns by position, for a file without a header (or to override it): "
                 "e.g. time,open,high,low,close,volume; - skips one")
      ->delimiter(',')
      ->group(group);
  app.add_option("--time-format", layout.timeFormat,
                 "the layout of the times in the date library's parse syntax, e.g. "
                 "'%m/%d/%Y %H:%M:%S'")
      ->group(group);
  app.add_option("--time-unit", layout.timeUnit,
                 "Unix times in s, ms, us or ns (default: by the size of the numbers)")
      ->group(group);
  app.add_option("--timezone", layout.timezone,
                 "the times are local times of this zone of the tz database, e.g. "
                 "America/New_York")
      ->group(group);
  app.add_option("--utc-offset", layout.utcOffset,
                 "the times are local times this far from UTC, e.g. -05:00")
      ->group(group);
  app.add_flag("--skip-bad-rows", layout.skipBadRows,
               "leave out rows that fail instead of refusing the file; they are counted and "
               "reported")
      ->group(group);
  if (!withPaths) {
    return;
  }
  app.add_option("--path", path,
                 "bars: the prices inside a bar: ohlc (default), olhc, pessimistic, optimistic, "
                 "close, or all")
      ->group(group);
  app.add_option("--spread", spread,
                 "bars without a spread column, and trades: the spread in points")
      ->group(group);
}

void PriceFileOptions::Check() const {
  if (prices.empty()) {
    throw UsageError("prices is required");
  }
  CheckSpread(spread);
  PathsOf(path);
}

void PriceFileOptions::Fill(Request& request) const {
  request.prices = PriceSource::File(prices);
  request.layout = layout;
  request.paths = PathsOf(path);
  request.spread = spread;
}

}  // namespace tarnvex::replay::cli
