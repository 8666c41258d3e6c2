// Profit management on a fixed ladder of Fibonacci rungs, in points from the
// open price.
#pragma once

#include <array>
#include <cstdint>

#include "order/order.h"
#include "tarnvex.h"

namespace tarnvex {

// The last rung only bounds the ladder: a lockable profit that reaches 987
// gets no stop at all.
inline constexpr std::array<std::int32_t, 13> FibonacciLevels = {3,  5,   8,   13,  21,  34, 55,
                                                                 89, 144, 233, 377, 610, 987};

constexpr double kFibonacciEntryPoints = 3.0;
constexpr double kFibonacciTargetMultiplier = 5.0;

constexpr void FibonacciLadder(const double* tradeParams, const double* orderSnapshot,
                               std::int32_t* actionCode, double* newStopLoss,
                               double* newTakeProfit) {
  *actionCode = ActionNone;
  *newStopLoss = NoPrice;
  *newTakeProfit = NoPrice;

  // What can be locked while the gap stays between the price and the stop.
  const double lockable = orderSnapshot[ProfitPoints] - tradeParams[StopGapPoints];
  if (!IsAbove(lockable, kFibonacciEntryPoints)) {
    return;
  }

  // The rung reached is the one before the first rung above the lockable
  // profit; a profit on a rung, or within Epsilon below it, has reached it.
  // The entry test guarantees the first rung is never above. Whether a rung
  // is above can only turn from false to true up the ladder (the rounded
  // difference grows with the rung), so when the top rung is not above,
  // none is: that profit gets no stop, told by one test instead of twelve.
  if (!IsAbove(static_cast<double>(FibonacciLevels.back()), lockable)) {
    return;
  }
  double rung = 0.0;
  for (std::size_t i = 1; i < FibonacciLevels.size(); ++i) {
    if (IsAbove(static_cast<double>(FibonacciLevels[i]), lockable)) {
      rung = static_cast<double>(FibonacciLevels[i - 1]);
      break;
    }
  }

  const double direction = OrderDirection(orderSnapshot);
  const double open = orderSnapshot[OpenPrice];
  const double point = tradeParams[PointSize];
  const double stop = open + direction * rung * point;
  if (!StopImproves(orderSnapshot, tradeParams, stop)) {
    return;
  }
  const double target = open + direction * kFibonacciTargetMultiplier * rung * point;
  *actionCode = ActionModify;
  *newStopLoss = stop;
  *newTakeProfit = target;
}

}  // namespace tarnvex
