// The results of the units put together per replay: whatever the threads
// and groups, each replay's are those one Simulation of all its orders
// would give.
#pragma once

#include <tarnvex/replay/results.h>

#include <cstddef>
#include <vector>

#include "engine/prices_seen.h"
#include "engine/unit_plan.h"

namespace tarnvex::replay {

// Ends the unit's Simulation and keeps its results; a window's unit keeps
// only the orders that opened in the window.
void TakeResults(Unit& unit, bool windowed);

// The replays' results from their units' (TakeResults first), with the
// count and span of the prices each replay saw.
std::vector<RunResult> GatherResults(UnitPlan& plan, const PricesSeen& seen, std::size_t replays,
                                     std::size_t orders, const MoneyUnit& money);

}  // namespace tarnvex::replay
