/*
 * Describes the price file and how to read it, and copies that into a Request. Add binds the
 * options and keeps pointers to those whose text may be empty; after parsing, Check uses these
 * pointers to tell an empty value from an absent one. Fill comes last and converts the column and
 * path names into the request's lists.
 */
#include "cli/options/price_file_options.h"

#include <tarnvex/replay/errors.h>

#include "util/text.h"

namespace tarnvex::replay::cli {
namespace {

// An empty name gives an empty list, not the default path, and "all" gives every entry of
// kAllPaths. Any other name must be one that FindPath knows.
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

// "time,bid,ask" as its names, an empty one kept for the refusal to name.
std::vector<std::string> Names(const std::string& columns) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = columns.find(',', start);
    // At the last name comma is npos, and npos - start is at least the length that remains, so
    // substr takes the rest. "time,,ask" gives "time", "" and "ask"; a trailing comma gives a last
    // empty name.
    names.push_back(columns.substr(start, comma - start));
    if (comma == std::string::npos) {
      return names;
    }
    start = comma + 1;
  }
}

}  // namespace

void PriceFileOptions::Add(CLI::App& app, bool withPaths) {
  app.add_option("prices", prices,
                 "price file: ticks (time, bid, ask), trades (time, price) or bars (time, open, "
                 "high, low, close, optional spread or ask bars); .gz and .zst are unpacked; - "
                 "reads standard input");
  const char* group = "Price file";
  // Remembered on its own as well as in texts_, because Check needs its count to explain a missing
  // price file.
  columnsOption_ =
      app.add_option("--columns", columns,
                     "the columns by position, for a file without a header (or to override it): "
                     "one value, e.g. time,open,high,low,close,volume; - skips one")
          ->group(group);
  texts_.push_back(columnsOption_);
  texts_.push_back(app.add_option("--time-format", layout.timeFormat,
                                  "the layout of the times in the date library's parse syntax, "
                                  "e.g. '%m/%d/%Y %H:%M:%S'; %z at the end reads an offset "
                                  "(+09:00 or +0900)")
                       ->group(group));
  texts_.push_back(app.add_option("--time-unit", layout.timeUnit,
                                  "Unix times in s, ms, us or ns (default: by the size of the "
                                  "numbers)")
                       ->group(group));
  texts_.push_back(app.add_option("--timezone", layout.timezone,
                                  "the times are local times of this zone of the tz database, "
                                  "e.g. America/New_York")
                       ->group(group));
  texts_.push_back(app.add_option("--utc-offset", layout.utcOffset,
                                  "the times are local times this far from UTC, +HH:MM or "
                                  "-HH:MM, e.g. -05:00")
                       ->group(group));
  app.add_option("--skip-rows", layout.skipRows,
                 "leave out this many lines at the top of the file before its header (titles, "
                 "notes)")
      ->group(group);
  app.add_flag("--decimal-comma", layout.decimalComma,
               "the prices are written with a decimal comma, 1.234,56 (found by itself when "
               "the separator is ; and every price has one comma)")
      ->group(group);
  app.add_flag("--skip-bad-rows", layout.skipBadRows,
               "leave out rows that fail instead of refusing the file; they are counted and "
               "reported")
      ->group(group);
  // Without these two options path stays empty and spread unset, so Check and Fill need no case of
  // their own for it.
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
  // The pointers belong to the parser's app, which must therefore still exist here. For --timezone
  // "" the count is 1 and the text empty, which is refused; an option left out has count 0 and
  // passes.
  for (const CLI::Option* option : texts_) {
    if (option->count() > 0 && option->as<std::string>().empty()) {
      throw UsageError(option->get_name() +
                       ": the value is empty (leave the option out for what it would default to)");
    }
  }
  if (prices.empty()) {
    // A lone file name after --columns is taken as its value: "--columns prices.csv" leaves prices
    // empty and columns holding "prices.csv". The message shows that value so that the user can
    // see where the name went.
    if (columnsOption_ != nullptr && columnsOption_->count() > 0) {
      throw UsageError("the price file is missing: --columns took one value, " +
                       QuoteInput(columns) + ", and no file name came before or after it");
    }
    throw UsageError("prices is required");
  }
  CheckSpread(spread);
  // Called only for its exception on an unknown name; Fill builds the list again.
  PathsOf(path);
}

void PriceFileOptions::Fill(Request& request) const {
  request.prices = PriceSource::File(prices);
  request.layout = layout;
  // The test is needed because Names("") returns one empty name, not an empty list.
  if (!columns.empty()) {
    request.layout.columns = Names(columns);
  }
  request.paths = PathsOf(path);
  request.spread = spread;
}

}  // namespace tarnvex::replay::cli
