// The outputs a run may write, for people and for scripts.
#pragma once

#include <tarnvex/replay/output_set.h>

#include <CLI/CLI.hpp>
#include <string>

namespace tarnvex::replay::cli {

struct OutputOptions {
  std::string events;
  std::string json;
  std::string chart;
  long long chartOrders = 20;
  std::string equity;
  std::string csv;
  std::string report;
  std::string heatmap;
  bool summaryOnly = false;
  long long top = 20;

  void Add(CLI::App& app);
  // The checks of the values alone.
  void Check() const;
  // The outputs of a replay, a sweep or a walk-forward; each refuses the
  // others' (swept: there are axes).
  void CheckReplay() const;
  void CheckSweep(bool shard) const;
  void CheckWalkForward() const;
  // Every output given, as one set.
  [[nodiscard]] OutputSet Set() const;
};

}  // namespace tarnvex::replay::cli
