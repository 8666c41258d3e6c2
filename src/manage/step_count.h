// The number of whole steps in a profit, as the signed 32-bit count the step
// ladder works with.
#pragma once

#include <cstdint>
#include <limits>

namespace tarnvex {

// floor(quotient) as an int32, with a defined answer where the floor has no
// int32 value: a quotient past either end of the range saturates at that
// end (the infinities of a StepPoints of 0 included), and NaN counts no
// step at all. Written without a call to floor: truncation, then one step
// down for a negative non-integer.
constexpr std::int32_t FloorToInt32(double quotient) {
  constexpr double kLowest = -2147483648.0;
  constexpr double kPastHighest = 2147483648.0;
  if (!(quotient >= kLowest)) {
    return quotient != quotient ? 0 : std::numeric_limits<std::int32_t>::min();
  }
  if (!(quotient < kPastHighest)) {
    return std::numeric_limits<std::int32_t>::max();
  }
  auto whole = static_cast<std::int32_t>(quotient);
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
