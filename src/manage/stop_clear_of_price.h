// Whether a stop keeps the gap from the price that the broker needs.
#pragma once

#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"

namespace tarnvex {

// Clear means farther than StopGapPoints from the exit price by at least
// Epsilon; the side of the price is not looked at.
constexpr bool StopClearOfPrice(const Order& order, const Settings& settings, double candidate) {
  const double distance = Magnitude(OrderPrice(order) - candidate);
  return IsAbove(distance, settings.StopGapPoints() * settings.PointSize());
}

}  // namespace tarnvex
