// The stop that trails the price when the step stop sits too close to it.
#pragma once

#include "order/order_direction.h"
#include "tarnvex.h"

namespace tarnvex {

// StopGapPoints plus half a point behind the exit price.
constexpr double TrailingStop(const double* tradeParams, const double* orderSnapshot) {
  const double point = tradeParams[PointSize];
  return OrderPrice(orderSnapshot) -
         OrderDirection(orderSnapshot) * (tradeParams[StopGapPoints] * point + point * 0.5);
}

}  // namespace tarnvex
