// How a sweep chooses, ranks and shares out its combinations, and the
// walk-forward that chooses among them window by window.
#pragma once

#include <tarnvex/replay/options.h>

#include <CLI/CLI.hpp>
#include <string>

namespace tarnvex::replay::cli {

struct SweepOptions {
  std::string rankBy;
  long long minOrders = 0;
  bool neighbours = false;
  std::string search;
  // As typed, read when checked, so that a message echoes what was given.
  std::string budget;
  std::string seed;
  std::string shard;
  std::string walkForward;
  bool anchored = false;

  void Add(CLI::App& app);
  [[nodiscard]] bool Random() const { return search == "random"; }
  // Hands the options given to the builder, which checks each and, in
  // Check, those that need a sweep.
  void Feed(RequestBuilder& builder) const;
};

}  // namespace tarnvex::replay::cli
