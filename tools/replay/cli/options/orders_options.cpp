#include "cli/options/orders_options.h"

#include <tarnvex/replay/options.h>

namespace tarnvex::replay::cli {

void OrdersOptions::Add(CLI::App& app) {
  const char* group = "Orders";
  auto* orders = app.add_option("-o,--orders", file, OptionHelp("orders"))->group(group);
  auto* first = app.add_option("--open", open, OptionHelp("open"))
                    ->check(CLI::IsMember({"buy", "sell"}))
                    ->group(group);
  orders->excludes(first);
  app.add_option("--max-hold", maxHold, OptionHelp("max-hold"))
      ->type_name("DURATION")
      ->group(group);
  app.add_option("--max-open", maxOpen, OptionHelp("max-open"))->type_name("N")->group(group);
}

void OrdersOptions::Feed(RequestBuilder& builder) const {
  if (!file.empty()) {
    builder.Set("orders", file);
  }
  if (!open.empty()) {
    builder.Set("open", open);
  }
  if (maxHold) {
    builder.Set("max-hold", *maxHold);
  }
  if (maxOpen) {
    builder.Set("max-open", *maxOpen);
  }
}

}  // namespace tarnvex::replay::cli
