// Whether the stop loss already locks in a profit.
#pragma once

#include <cstdint>

#include "order/order.h"
#include "order/tolerance.h"

namespace tarnvex {

// Unlike every other rule, only type 1 is a sell here: any type other than
// 0 and 1 is never safe, whatever its stop. A stop within Epsilon of the open
// price is not safe on either side. The type codes 0 and 1 are the types
// strictly between -1 and 2, a buy's below 1: compared as a double, the type
// needs no conversion.
constexpr std::int32_t IsSafe(const Order& order) {
  const double type = order.Type();
  if (IsNearZero(order.StopLoss()) || !(type > -1.0 && type < 2.0)) {
    return 0;
  }
  // A sell's stop is locked like a buy's once its side is turned round:
  // negating a difference rounds alike, so lead >= Epsilon is exactly
  // IsBelow(stopLoss, openPrice) for a sell.
  const double rise = order.StopLoss() - order.OpenPrice();
  const double lead = type < 1.0 ? rise : -rise;
  return lead >= Epsilon ? 1 : 0;
}

}  // namespace tarnvex
