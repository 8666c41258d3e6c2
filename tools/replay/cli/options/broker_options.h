// The broker's limits and money: what a replay is held to and reported in.
#pragma once

#include <tarnvex/replay/request.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace tarnvex::replay::cli {

struct BrokerOptions {
  std::optional<double> minStopDistance;
  std::optional<double> slippage;
  std::optional<double> commission;
  std::optional<double> pointValue;
  std::string currency;
  std::string breakdown;

  void Add(CLI::App& app);
  void Check() const;
  void Fill(Request& request) const;
};

}  // namespace tarnvex::replay::cli
