// Safe exits: an order whose stop does not yet lock in a profit is closed
// once it has stayed open too long.
#pragma once

#include <cstdint>

#include "manage/fibonacci_levels.h"
#include "order/is_safe.h"
#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"

namespace tarnvex {

// Hours become seconds by two multiplications by 60, never one by 3600: the
// two can differ in the last bit, and from about 2^26 seconds on that bit is
// more than Epsilon and decides ages at the limit.
constexpr double HoursToSeconds(double hours) { return hours * 60.0 * 60.0; }

// Whether one of the two exits closes the order, IsSafe aside.
constexpr bool ExitDue(const Modes& modes, const Settings& settings, const Order& order,
                       std::int32_t currentTime) {
  // Unrounded and unclamped: a fractional OpenTime gives a fractional age,
  // an OpenTime in the future a negative one.
  const double age = static_cast<double>(currentTime) - order.OpenTime();
  const double profit = order.ProfitPoints();

  // Loss exit: old enough and lost no more than the allowance, a profit
  // included. A refused loss exit still goes on to the stall exit.
  if (IsGreaterOrEqual(age, HoursToSeconds(settings.LossExitHours())) &&
      IsGreaterOrEqual(profit, -settings.LossExitPoints())) {
    return true;
  }

  // Stall exit: old enough, not losing, and not past the higher rung
  // threshold. Each threshold adds the gap as a price difference (gap points
  // times the point size) to a number of points: 3.002, not 23, for a gap of
  // 20 points of 0.0001. The tests are pure, so the cheap ones go first.
  if (!modes.UseFibonacci() || !IsGreaterOrEqual(profit, 0.0) ||
      !IsGreaterOrEqual(age, HoursToSeconds(settings.StallExitHours()))) {
    return false;
  }
  const double gapPrice = settings.StopGapPoints() * settings.PointSize();
  const double firstRung = gapPrice + kFirstRung;
  const double stepRung = gapPrice + settings.StepPoints();
  // Rounding is monotone, so a profit within the lower threshold is within
  // the higher one: one test of the higher says the same, where a NaN
  // threshold yields to the other (both are NaN when the gap is).
  const double higher = stepRung > firstRung ? stepRung : firstRung;
  return IsLessOrEqual(profit, higher);
}

// Every test is pure, so their order cannot change the answer: IsSafe comes
// last, as most calls find no exit due, which costs less to see than
// whether the stop is locked; and it looks at the stop first, as many of the
// orders that get that far have none yet.
constexpr std::int32_t SafeMode(const Modes& modes, const Settings& settings, const Order& order,
                                std::int32_t currentTime) {
  if (!modes.UseSafe()) [[unlikely]] {
    return ActionNone;
  }
  if (!ExitDue(modes, settings, order, currentTime) || IsSafe<FirstTest::Stop>(order) == 1) {
    return ActionNone;
  }
  return ActionClose;
}

}  // namespace tarnvex
