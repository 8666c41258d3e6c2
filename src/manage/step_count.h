// The number of whole steps in a profit, as the signed 32-bit count the step
// ladder works with.
#pragma once

#include <cstdint>
#include <limits>

#include "order/truncate.h"

namespace tarnvex {

// floor(quotient) as an int32, with a defined answer where the floor has no
// int32 value: a quotient past either end of the range saturates at that
// end (the infinities of a StepPoints of 0 included), and NaN counts no
// step at all. Written without a call to floor: truncation, then one step
// down for a negative non-integer. The truncation tells the rare inputs
// apart itself: only they, and the lowest int32, truncate to INT32_MIN.
constexpr std::int32_t FloorToInt32(double quotient) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  auto whole = TruncateToInt32(quotient);
  if (whole == kMin) [[unlikely]] {
    if (quotient != quotient) {
      return 0;
    }
    return quotient > 0.0 ? std::numeric_limits<std::int32_t>::max() : kMin;
  }
  if (static_cast<double>(whole) > quotient) {
    --whole;
  }
  return whole;
}

// k: whole steps in the profit itself, the stop gap not deducted.
constexpr std::int32_t StepCount(double profitPoints, double stepPoints) {
  return FloorToInt32(profitPoints / stepPoints);
}

}  // namespace tarnvex
