// Whether an order's stop loss and take profit already stand where stealth
// mode would put them.
#pragma once

#include "order/tolerance.h"
#include "tarnvex.h"

namespace tarnvex {

// Distances are taken without sign, so a level at the right distance on the
// wrong side counts as in place. A missing level is 0, whose distance is the
// open price itself.
constexpr bool TargetsInPlace(const double* orderSnapshot, const double* tradeParams) {
  const double open = orderSnapshot[OpenPrice];
  const double point = tradeParams[PointSize];
  const double stopDistance = Magnitude(orderSnapshot[StopLoss] - open);
  const double targetDistance = Magnitude(orderSnapshot[TakeProfit] - open);
  return IsNearZero(stopDistance - tradeParams[StopLossPoints] * point) &&
         IsNearZero(targetDistance - tradeParams[TakeProfitPoints] * point);
}

}  // namespace tarnvex
