// The first take profit of an order.
#pragma once

#include "order/order_direction.h"
#include "tarnvex.h"

namespace tarnvex {

// TakeProfitPoints from the open price on the profit side, whatever target
// the order holds now.
constexpr double InitialTakeProfit(const double* orderSnapshot, const double* tradeParams) {
  return OrderDirection(orderSnapshot) * tradeParams[TakeProfitPoints] * tradeParams[PointSize] +
         orderSnapshot[OpenPrice];
}

}  // namespace tarnvex
