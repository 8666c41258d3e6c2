// Whether the stop loss already locks in a profit.
#pragma once

#include <cstdint>

#include "order/order.h"
#include "order/tolerance.h"
#include "order/truncate.h"

namespace tarnvex {

// Unlike every other rule, only type 1 is a sell here: any type other than
// 0 and 1 is never safe, whatever its stop. A stop within Epsilon of the open
// price is not safe on either side. One conversion tells the type codes:
// every other type, NaN and the out-of-range ones included, truncates to a
// value that is neither 0 nor 1.
//
// Both tests are pure, so which goes first changes only the cost: the type
// costs fewer instructions to test, but a caller that reaches this mostly
// with no stop saves more by testing the stop first.
enum class FirstTest : unsigned char { Type, Stop };

template <FirstTest kFirst = FirstTest::Type>
constexpr std::int32_t IsSafe(const Order& order) {
  const std::int32_t type = TruncateToInt32(order.Type());
  const bool otherType = static_cast<std::uint32_t>(type) > 1U;
  if (kFirst == FirstTest::Type ? otherType || IsNearZero(order.StopLoss())
                                : IsNearZero(order.StopLoss()) || otherType) {
    return 0;
  }
  // A sell's stop is locked like a buy's once its side is turned round:
  // negating a difference rounds alike, so lead >= Epsilon is exactly
  // IsBelow(stopLoss, openPrice) for a sell.
  const double rise = order.StopLoss() - order.OpenPrice();
  const double lead = type == 0 ? rise : -rise;
  return lead >= Epsilon ? 1 : 0;
}

}  // namespace tarnvex
