// The grid of a sweep: every combination of the swept values, numbered with
// the first axis varying slowest, and the ways of choosing some of them.
#pragma once

#include <tarnvex/replay/grid.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/settings.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnvex::replay {

// CountCombinations and GridSize are public (tarnvex/replay/grid.h).

// The swept values of one combination of the grid.
std::vector<double> CombinationValues(const std::vector<SweepAxis>& axes,
                                      std::uint64_t combination);
// The base settings with one combination's swept values in place.
Settings CombinationSettings(const Settings& base, const std::vector<SweepAxis>& axes,
                             std::uint64_t combination);

// Which combinations of the grid a sweep replays, ascending: all of them,
// or budget of them drawn at random (every one equally likely, none twice)
// by a generator of our own that gives the same draws from the same seed
// on any machine. A budget of the grid's size or more takes the grid.
std::vector<std::uint64_t> AllCombinations(std::uint64_t grid);
std::vector<std::uint64_t> DrawCombinations(std::uint64_t grid, std::uint64_t budget,
                                            std::uint64_t seed);
// The combinations a search replays: drawn for a random one, all otherwise.
std::vector<std::uint64_t> SearchedCombinations(std::uint64_t grid, const Search& search);
// Part k (1 to parts) of the combinations: every parts-th one from the
// k-th on, so that every part gets some of every region of the grid.
std::vector<std::uint64_t> ShareOf(const std::vector<std::uint64_t>& combinations, std::size_t k,
                                   std::size_t parts);

}  // namespace tarnvex::replay
