// Whether a candidate stop loss is worth sending to the broker.
#pragma once

#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"

namespace tarnvex {

// A stop only ever moves in the order's favour, and by at least one point,
// so the ladders never send a stop back or a change too small to matter.
// Any candidate improves on no stop at all, a NaN one included; a stop that
// is NaN counts as present and nothing improves on it.
constexpr bool StopImproves(const Order& order, const Settings& settings, double candidate) {
  const double stopLoss = order.StopLoss();
  const double point = settings.PointSize();
  return IsNearZero(stopLoss) || (order.IsBuy() ? IsGreaterOrEqual(candidate, stopLoss + point)
                                                : IsLessOrEqual(candidate, stopLoss - point));
}

}  // namespace tarnvex
