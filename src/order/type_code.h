// The order's type as the integer a host script would hold: OrderType
// truncated toward zero to a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <limits>

#include "order/tolerance.h"
#include "tarnvex.h"

namespace tarnvex {

// Doubles strictly between these bounds truncate into the int32 range.
constexpr double kBelowInt32 = -2147483649.0;
constexpr double kAboveInt32 = 2147483648.0;

// NaN, the infinities and anything beyond the int32 range become INT32_MIN,
// the value x86 conversion gives, without undefined behaviour. Such a type
// never truncates to 0, so it is a sell.
constexpr std::int32_t TruncateToInt32(double x) {
  if (!(x > kBelowInt32 && x < kAboveInt32)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(x);
}

constexpr std::int32_t TypeCode(const double* orderSnapshot) {
  return TruncateToInt32(orderSnapshot[OrderType]);
}

// The type code is 0 exactly when -1 < OrderType < 1, which one comparison
// of the magnitude tells without converting; NaN is a sell either way.
constexpr bool IsBuy(const double* orderSnapshot) {
  return Magnitude(orderSnapshot[OrderType]) < 1.0;
}

}  // namespace tarnvex
