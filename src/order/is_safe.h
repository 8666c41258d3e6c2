// Whether the stop loss already locks in a profit.
#pragma once

#include <cstdint>

#include "order/tolerance.h"
#include "order/type_code.h"
#include "tarnvex.h"

namespace tarnvex {

// Unlike every other rule, only type 1 is a sell here: any type other than
// 0 and 1 is never safe, whatever its stop. A stop within Epsilon of the open
// price is not safe on either side.
constexpr std::int32_t IsSafe(const double* orderSnapshot) {
  const double stopLoss = orderSnapshot[StopLoss];
  if (IsNearZero(stopLoss)) {
    return 0;
  }
  switch (TypeCode(orderSnapshot)) {
    case 0:
      return IsAbove(stopLoss, orderSnapshot[OpenPrice]) ? 1 : 0;
    case 1:
      return IsBelow(stopLoss, orderSnapshot[OpenPrice]) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace tarnvex
