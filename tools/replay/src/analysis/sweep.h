// Settings sweeps: every chosen combination of the swept values, replayed
// by the engine over one reading of the price file.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/results.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/engine.h"

namespace tarnvex::replay {

// Replays the given combinations over the prices on the pool, one replay
// per path; the rows come back in the order of the combinations.
std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const std::uint64_t> combinations,
                               std::span<const OrderRequest> orders, PriceRows& prices,
                               ThreadPool& pool, const SweepLayout& layout,
                               const EngineOptions& options);

}  // namespace tarnvex::replay
