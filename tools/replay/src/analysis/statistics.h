// The figures a trader reads off a replay, worked out once from its closed
// orders: the summary, the JSON and the sweep's table, CSV and JSON all
// print these. The figures' types are the results'.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <span>

namespace tarnvex::replay {

// span is the data's first and last price, for the exposure.
Statistics ComputeStatistics(std::span<const OrderResult> orders, const TimeSpan& span);
// The statistics of a replay, with its equity marked to market.
Statistics ComputeStatistics(const RunResult& run);

// Throws UsageError when a figure of a replay does not fit a double: its
// points (a slippage or commission so large that the totals overflow) or
// its money (a point value so large that the points times it do). Every
// points figure lies within the gross profit, the gross loss and the
// deepest drawdown, so those decide.
void CheckFiguresFit(const Statistics& statistics, const BrokerRules& broker,
                     const MoneyUnit& money);

}  // namespace tarnvex::replay
