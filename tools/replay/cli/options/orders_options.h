// The orders to open: a CSV file, or one order at the first price.
#pragma once

#include <tarnvex/replay/options.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace tarnvex::replay::cli {

struct OrdersOptions {
  std::string file;
  std::string open;
  // Unset unless given; an empty value is the builder's to refuse.
  std::optional<std::string> maxHold;
  std::optional<std::string> maxOpen;

  void Add(CLI::App& app);
  // Hands the orders file's name or the one order to the builder, which
  // reads the file in Build.
  void Feed(RequestBuilder& builder) const;
};

}  // namespace tarnvex::replay::cli
