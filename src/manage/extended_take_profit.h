// The take profit that goes with a new step stop.
#pragma once

#include "order/initial_take_profit.h"
#include "order/order_direction.h"
#include "order/tolerance.h"
#include "tarnvex.h"

namespace tarnvex {

// An order without a target gets its first one; an existing target is
// pushed five steps further in the order's favour.
constexpr double ExtendedTakeProfit(const double* tradeParams, const double* orderSnapshot) {
  const double takeProfit = orderSnapshot[TakeProfit];
  if (IsNearZero(takeProfit)) {
    return InitialTakeProfit(orderSnapshot, tradeParams);
  }
  return takeProfit +
         OrderDirection(orderSnapshot) * 5.0 * tradeParams[StepPoints] * tradeParams[PointSize];
}

}  // namespace tarnvex
