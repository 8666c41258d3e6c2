// What the reading noticed, said on standard error once a run is done.
#pragma once

#include <tarnvex/replay/results.h>

#include <ostream>

namespace tarnvex::replay::cli {

// A PointSize that does not fit the prices, and the rows --skip-bad-rows
// left out (the count and the first few places).
void PrintNotes(std::ostream& out, const RunContext& context);

}  // namespace tarnvex::replay::cli
