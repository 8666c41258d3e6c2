// The take profit that goes with a new step stop.
#pragma once

#include "order/initial_take_profit.h"
#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"

namespace tarnvex {

// An order without a target gets its first one; an existing target is
// pushed five steps further in the order's favour.
constexpr double ExtendedTakeProfit(const Order& order, const Settings& settings) {
  if (IsNearZero(order.TakeProfit())) {
    return InitialTakeProfit(order, settings);
  }
  return order.TakeProfit() +
         OrderDirection(order) * 5.0 * settings.StepPoints() * settings.PointSize();
}

}  // namespace tarnvex
