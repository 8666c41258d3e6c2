// The size of a sweep's grid, for a front that checks its axes where it
// reads them, before any file is opened.
#pragma once

#include <tarnvex/replay/request.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnvex::replay {

// The number of combinations; throws UsageError when there are too many to
// run (over kMostCombinations).
std::size_t CountCombinations(const std::vector<SweepAxis>& axes);
// The number of combinations of the axes, for draws from them; throws
// UsageError when it does not fit 64 bits (over kMostGrid).
std::uint64_t GridSize(const std::vector<SweepAxis>& axes);

}  // namespace tarnvex::replay
