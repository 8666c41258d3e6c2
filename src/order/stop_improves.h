// Whether a candidate stop loss is worth sending to the broker.
#pragma once

#include "order/tolerance.h"
#include "order/type_code.h"
#include "tarnvex.h"

namespace tarnvex {

// A stop only ever moves in the order's favour, and by at least one point,
// so the ladders never send a stop back or a change too small to matter.
// Any candidate improves on no stop at all, a NaN one included; a stop that
// is NaN counts as present and nothing improves on it.
constexpr bool StopImproves(const double* orderSnapshot, const double* tradeParams,
                            double candidate) {
  const double stopLoss = orderSnapshot[StopLoss];
  const double point = tradeParams[PointSize];
  return IsNearZero(stopLoss) ||
         (IsBuy(orderSnapshot) ? IsGreaterOrEqual(candidate, stopLoss + point)
                               : IsLessOrEqual(candidate, stopLoss - point));
}

}  // namespace tarnvex
