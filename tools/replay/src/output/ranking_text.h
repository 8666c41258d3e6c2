// A ranking's figure in words, for the tables of sweeps and walk-forwards.
#pragma once

#include <tarnvex/replay/request.h>

#include <optional>
#include <string>

namespace tarnvex::replay {

// "total points", "profit factor", ...
const char* RankByTitle(RankBy by);
// A figure of the ranking as the table prints it: points to a tenth, a
// ratio to two decimals, a percentage, or "none".
std::string RankFigureText(RankBy by, const std::optional<double>& figure);

}  // namespace tarnvex::replay
