// The stop loss that stealth mode gives a losing order.
#pragma once

#include "order/order_direction.h"
#include "tarnvex.h"

namespace tarnvex {

// StopLossPoints from the open price on the losing side: the mirror of
// InitialTakeProfit.
constexpr double InitialStopLoss(const double* orderSnapshot, const double* tradeParams) {
  return orderSnapshot[OpenPrice] -
         OrderDirection(orderSnapshot) * tradeParams[StopLossPoints] * tradeParams[PointSize];
}

}  // namespace tarnvex
