#include "cli/options/price_file_options.h"

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/options.h>
#include <tarnvex/replay/quoting.h>

namespace tarnvex::replay::cli {

void PriceFileOptions::Add(CLI::App& app, bool withPaths) {
  app.add_option("prices", prices,
                 "price file: ticks (time, bid, ask), trades (time, price) or bars (time, open, "
                 "high, low, close, optional spread or ask bars); .gz and .zst are unpacked; - "
                 "reads standard input");
  const char* group = "Price file";
  columnsOption_ = app.add_option("--columns", columns, OptionHelp("columns"))->group(group);
  texts_.emplace_back("columns", columnsOption_);
  texts_.emplace_back(
      "time-format",
      app.add_option("--time-format", timeFormat, OptionHelp("time-format"))->group(group));
  texts_.emplace_back(
      "time-unit", app.add_option("--time-unit", timeUnit, OptionHelp("time-unit"))->group(group));
  texts_.emplace_back("timezone",
                      app.add_option("--timezone", timezone, OptionHelp("timezone"))->group(group));
  texts_.emplace_back(
      "utc-offset",
      app.add_option("--utc-offset", utcOffset, OptionHelp("utc-offset"))->group(group));
  // As typed, so that the builder echoes a bad value as it was given.
  skipRowsOption_ = app.add_option("--skip-rows", skipRows, OptionHelp("skip-rows"))
                        ->type_name("UINT")
                        ->group(group);
  app.add_flag("--decimal-comma", decimalComma, OptionHelp("decimal-comma"))->group(group);
  app.add_flag("--skip-bad-rows", skipBadRows, OptionHelp("skip-bad-rows"))->group(group);
  if (!withPaths) {
    return;
  }
  app.add_option("--path", path, OptionHelp("path"))->group(group);
  app.add_option("--spread", spread, OptionHelp("spread"))->group(group);
}

void PriceFileOptions::Feed(RequestBuilder& builder) const {
  for (const auto& [id, option] : texts_) {
    if (option->count() > 0) {
      builder.Set(id, option->as<std::string>());
    }
  }
  if (prices.empty()) {
    if (columnsOption_ != nullptr && columnsOption_->count() > 0) {
      throw UsageError("the price file is missing: --columns took one value, " +
                       QuoteInput(columns) + ", and no file name came before or after it");
    }
    throw UsageError("prices is required");
  }
  builder.Prices(PriceSource::File(prices));
  if (skipRowsOption_ != nullptr && skipRowsOption_->count() > 0) {
    builder.Set("skip-rows", skipRows);
  }
  if (decimalComma) {
    builder.Set("decimal-comma", "true");
  }
  if (skipBadRows) {
    builder.Set("skip-bad-rows", "true");
  }
  if (spread) {
    builder.SetNumber("spread", *spread);
  }
  if (!path.empty()) {
    builder.Set("path", path);
  }
}

}  // namespace tarnvex::replay::cli
