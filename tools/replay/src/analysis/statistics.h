// The figures a trader reads off a replay, worked out once from its closed
// orders: the summary, --json and the sweep's table, CSV and JSON all print
// these. Every figure is computed in one fixed order (orders by number, the
// equity curve by closing time), so it never depends on how the replay was
// shared out among threads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/simulation.h"

namespace tarnvex::replay {

// The first and last price of a replay's data, in seconds; unset when the
// data held no price.

// The account currency per point for the traded size, to show every profit
// also in money; unset, profits are in points only.
struct MoneyUnit {
  std::optional<double> pointValue;
  std::string currency;
};

// One closed order on the equity curve, in the order the orders closed.
struct EquityPoint {
  double time;        // closing time
  std::size_t order;  // 0-based number of the order
  double profit;      // points, after the commission
  double cumulative;  // points: the sum of the profits up to this one
  double drawdown;    // points below the highest cumulative so far, never below 0
};

// The deepest fall of the equity curve from a peak to the trough after it.
struct Drawdown {
  double points = 0;
  // When the curve stood at that peak last (the first order's opening time
  // when the peak is the start, before any order closed) and when it
  // reached the trough; unset when the curve never fell.
  std::optional<double> start;
  std::optional<double> end;
};

struct ReasonRow {
  CloseReason reason = CloseReason::None;
  std::size_t orders = 0;
  double total = 0;                    // points
  std::optional<double> average = {};  // unset without orders
};

// The close reasons in the order the by-reason table lists them.
inline constexpr CloseReason kCloseReasons[] = {CloseReason::StopLoss, CloseReason::TakeProfit,
                                                CloseReason::StealthClose, CloseReason::SafeClose,
                                                CloseReason::EndOfData};

// Every figure in points. A figure that has no value (an average of no
// orders) is unset; a ratio of something above zero to nothing (a profit
// factor without a loss, a recovery factor without a drawdown) is infinite.
struct Statistics {
  std::size_t orders = 0;  // orders that opened (and so closed)
  std::size_t wins = 0, losses = 0, flat = 0;
  double total = 0;                    // summed in order of the orders' numbers
  double grossProfit = 0;              // sum of the wins
  double grossLoss = 0;                // sum of the losses, as a positive number
  std::optional<double> winRate;       // wins over orders, 0 to 1
  std::optional<double> profitFactor;  // gross profit over gross loss; infinite without losses
  std::optional<double> expectancy;    // total over orders
  std::optional<double> averageWin, averageLoss;  // the loss negative
  std::optional<double> largestWin, largestLoss;  // the loss negative
  Drawdown maxDrawdown;
  std::size_t longestLosingRun = 0;      // losses in a row, in closing order
  std::optional<double> recoveryFactor;  // total over the maximum drawdown
  std::optional<double> exposure;        // share of the data's time with an order open, 0 to 1
  std::optional<double> longestInTrade;  // seconds
  std::size_t refusals = 0;              // modifications the broker turned down
  double commission = 0;                 // points taken from all orders
  std::vector<ReasonRow> byReason;       // one row per kCloseReasons entry
};

// The closed orders by closing time (ties by number) with the running sum
// and the drawdown after each.
std::vector<EquityPoint> EquityCurve(std::span<const OrderResult> orders);

// span is the data's first and last price, for the exposure.
Statistics ComputeStatistics(std::span<const OrderResult> orders, const TimeSpan& span);

enum class Period { Day, Week, Month };
// "day", "week", "month"; FindPeriod reads them back.
const char* PeriodName(Period period);
std::optional<Period> FindPeriod(const std::string& name);

// Orders closed in one period of the calendar (UTC; weeks start on Monday).
struct PeriodRow {
  double start;  // the first second of the period
  std::size_t orders = 0;
  std::size_t wins = 0;
  double total = 0;     // points
  double drawdown = 0;  // the deepest fall inside the period, its curve starting at 0
};

// The periods in which at least one order closed, in time order.
std::vector<PeriodRow> Breakdown(const std::vector<EquityPoint>& curve, Period period);

// Points in money (points times the point value); unset without a point value.
std::optional<double> Money(double points, const MoneyUnit& unit);

}  // namespace tarnvex::replay
