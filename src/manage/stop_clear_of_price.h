// Whether a stop keeps the gap from the price that the broker needs.
#pragma once

#include "order/order_direction.h"
#include "order/tolerance.h"
#include "tarnvex.h"

namespace tarnvex {

// Clear means farther than StopGapPoints from the exit price by at least
// Epsilon; the side of the price is not looked at.
constexpr bool StopClearOfPrice(const double* tradeParams, const double* orderSnapshot,
                                double candidate) {
  const double distance = Magnitude(OrderPrice(orderSnapshot) - candidate);
  return IsAbove(distance, tradeParams[StopGapPoints] * tradeParams[PointSize]);
}

}  // namespace tarnvex
