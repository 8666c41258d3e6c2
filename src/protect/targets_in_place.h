// Whether an order's stop loss and take profit already stand where stealth
// mode would put them.
#pragma once

#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"

namespace tarnvex {

// Distances are taken without sign, so a level at the right distance on the
// wrong side counts as in place. A missing level is 0, whose distance is the
// open price itself.
constexpr bool TargetsInPlace(const Order& order, const Settings& settings) {
  const double open = order.OpenPrice();
  const double point = settings.PointSize();
  const double stopDistance = Magnitude(order.StopLoss() - open);
  const double targetDistance = Magnitude(order.TakeProfit() - open);
  return IsNearZero(stopDistance - settings.StopLossPoints() * point) &&
         IsNearZero(targetDistance - settings.TakeProfitPoints() * point);
}

}  // namespace tarnvex
