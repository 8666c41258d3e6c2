// The stop loss that stealth mode gives a losing order.
#pragma once

#include "order/order.h"
#include "order/settings.h"

namespace tarnvex {

// StopLossPoints from the open price on the losing side: the mirror of
// InitialTakeProfit.
constexpr double InitialStopLoss(const Order& order, const Settings& settings) {
  return order.OpenPrice() -
         OrderDirection(order) * settings.StopLossPoints() * settings.PointSize();
}

}  // namespace tarnvex
