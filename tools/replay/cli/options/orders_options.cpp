/*
 * Turns the choice of orders into a list of requests. The parser refuses --orders beside --open,
 * Check refuses neither, and Build reads the file or makes one order.
 */
#include "cli/options/orders_options.h"

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>

namespace tarnvex::replay::cli {

void OrdersOptions::Add(CLI::App& app) {
  const char* group = "Orders";
  auto* orders =
      app.add_option("-o,--orders", file, "CSV of orders to open: time, type (buy or sell)")
          ->group(group);
  auto* first = app.add_option("--open", open, "open one order at the first price")
                    ->check(CLI::IsMember({"buy", "sell"}))
                    ->group(group);
  orders->excludes(first);
}

void OrdersOptions::Check() const {
  if (file.empty() && open.empty()) {
    throw UsageError("say which orders to open: --orders FILE or --open buy|sell");
  }
}

std::vector<OrderRequest> OrdersOptions::Build() const {
  if (!file.empty()) {
    return ReadOrdersFile(file);
  }
  // Anything but "buy" becomes 1 here, so this relies on IsMember and on Check having run first.
  return {OrderRequest{kEarliestTime, open == "buy" ? 0 : 1, 0}};
}

}  // namespace tarnvex::replay::cli
