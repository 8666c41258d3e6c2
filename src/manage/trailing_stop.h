// The stop that trails the price when the step stop sits too close to it.
#pragma once

#include "order/order.h"
#include "order/settings.h"

namespace tarnvex {

// StopGapPoints plus half a point behind the exit price.
constexpr double TrailingStop(const Order& order, const Settings& settings) {
  const double point = settings.PointSize();
  return OrderPrice(order) -
         OrderDirection(order) * (settings.StopGapPoints() * point + point * 0.5);
}

}  // namespace tarnvex
