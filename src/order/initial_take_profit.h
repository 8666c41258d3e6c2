// The first take profit of an order.
#pragma once

#include "order/order.h"
#include "order/settings.h"

namespace tarnvex {

// TakeProfitPoints from the open price on the profit side, whatever target
// the order holds now.
constexpr double InitialTakeProfit(const Order& order, const Settings& settings) {
  return OrderDirection(order) * settings.TakeProfitPoints() * settings.PointSize() +
         order.OpenPrice();
}

}  // namespace tarnvex
