// The figures a trader reads off a replay, worked out once from its closed
// orders: the summary, the JSON and the sweep's table, CSV and JSON all
// print these. The figures' types are the results'.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/results.h>

#include <span>

namespace tarnvex::replay {

// span is the data's first and last price, for the exposure.
Statistics ComputeStatistics(std::span<const OrderResult> orders, const TimeSpan& span);

}  // namespace tarnvex::replay
