// Profit management on a fixed ladder of Fibonacci rungs.
#pragma once

#include <cstddef>

#include "manage/fibonacci_levels.h"
#include "order/decision.h"
#include "order/order.h"
#include "order/settings.h"
#include "order/stop_improves.h"
#include "order/tolerance.h"

namespace tarnvex {

inline constexpr double kFibonacciTargetMultiplier = 5.0;

// The index of the first rung from From up to, not including, Last that is
// above the lockable profit, or Last when none of them is: the caller knows
// that the rung at Last is above. Whether a rung is above can only turn
// from false to true up the ladder (the rounded difference grows with the
// rung), so the middle rung tells which half holds the first rung above.
template <std::size_t From, std::size_t Last>
constexpr std::size_t FirstRungAbove(double lockable) {
  if constexpr (From == Last) {
    return Last;
  } else {
    constexpr std::size_t kMiddle = From + (Last - From) / 2;
    return IsAbove(Rung(kMiddle), lockable) ? FirstRungAbove<From, kMiddle>(lockable)
                                            : FirstRungAbove<kMiddle + 1, Last>(lockable);
  }
}

constexpr Decision FibonacciLadder(const Settings& settings, const Order& order) {
  // What can be locked while the gap stays between the price and the stop.
  const double lockable = order.ProfitPoints() - settings.StopGapPoints();
  if (!IsAbove(lockable, kFirstRung)) {
    return kNoAction;
  }

  // The rung reached is the one before the first rung above the lockable
  // profit; a profit on a rung, or within Epsilon below it, has reached it.
  // The entry test guarantees the first rung is never above, and when the
  // top rung is not above, none is: that profit gets no stop.
  constexpr std::size_t kTop = FibonacciLevels.size() - 1;
  if (!IsAbove(Rung(kTop), lockable)) {
    return kNoAction;
  }
  const double rung = Rung(FirstRungAbove<1, kTop>(lockable) - 1);

  const double direction = OrderDirection(order);
  const double point = settings.PointSize();
  const double stop = order.OpenPrice() + direction * rung * point;
  if (!StopImproves(order, settings, stop)) {
    return kNoAction;
  }
  return Modify(stop, order.OpenPrice() + direction * kFibonacciTargetMultiplier * rung * point);
}

}  // namespace tarnvex
