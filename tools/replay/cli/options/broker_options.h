// The broker's limits and money: what a replay is held to and reported in.
#pragma once

#include <tarnvex/replay/options.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace tarnvex::replay::cli {

struct BrokerOptions {
  std::optional<double> minStopDistance;
  std::optional<double> slippage;
  std::optional<double> commission;
  std::optional<double> pointValue;
  std::optional<double> balance;
  std::optional<double> periodsPerYear;
  std::string currency;
  std::string breakdown;

  void Add(CLI::App& app);
  // Hands the options given to the builder, which checks each.
  void Feed(RequestBuilder& builder) const;
};

}  // namespace tarnvex::replay::cli
