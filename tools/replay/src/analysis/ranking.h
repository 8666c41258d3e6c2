// The ranking of a sweep's rows by one of their figures, and the figures
// of a row over its paths, each the worst of them.
#pragma once

#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <cstddef>
#include <optional>

namespace tarnvex::replay {

// The lowest and the highest total over the paths, and whether they lie
// on either side of zero.
double Lowest(const SweepRow& row);
double Highest(const SweepRow& row);
bool SignChanges(const SweepRow& row);
// A figure over the paths as the worst of them: the lowest (or with
// highest, the highest), leaving out the paths where it is unset.
std::optional<double> Worst(const SweepRow& row, std::optional<double> Statistics::*figure,
                            bool highest = false);
double DeepestDrawdown(const SweepRow& row);
// The fewest orders of the row's paths.
std::size_t FewestOrders(const SweepRow& row);
// Whether figure a ranks before figure b under by: a higher one (a lower
// drawdown), and any figure before none.
bool Before(const std::optional<double>& a, const std::optional<double>& b, RankBy by);

// Works out the neighbours (when asked for), leaves out the rows with too
// few orders and ranks the rest best first, ties in combination order.
// The rows may come in any order.
void RankSweep(SweepTable& table);

}  // namespace tarnvex::replay
