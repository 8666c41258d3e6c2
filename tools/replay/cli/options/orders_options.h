// The orders to open: a CSV file, or one order at the first price.
#pragma once

#include <tarnvex/replay/prices.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace tarnvex::replay::cli {

struct OrdersOptions {
  std::string file;
  std::string open;

  void Add(CLI::App& app);
  void Check() const;
  // Reads the orders file: its problems are bad input.
  [[nodiscard]] std::vector<OrderRequest> Build() const;
};

}  // namespace tarnvex::replay::cli
