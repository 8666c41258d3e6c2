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

constexpr Decision FibonacciLadder(const Settings& settings, const Order& unsided) {
  // What can be locked while the gap stays between the price and the stop.
  const double lockable = unsided.ProfitPoints() - settings.StopGapPoints();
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
  // Between them lies the lockable profit, so its whole part n is on the
  // table. Every rung up to n is not above it and every rung from n + 2 on
  // is; only a rung at n + 1 needs the comparison. Between 3 and 987, a
  // plain conversion to an integer of the pointer's width is defined, and
  // it indexes the table without a sign extension.
  std::size_t first =
      FirstRungPast(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lockable)));
  if (!IsAbove(Rung(first), lockable)) {
    ++first;
  }
  const double rung = Rung(first - 1);

  return OnItsSide(unsided, [&](const Order& order, auto /*side*/) {
    const double direction = OrderDirection(order);
    const double point = settings.PointSize();
    const double stop = order.OpenPrice() + direction * rung * point;
    if (!StopImproves(order, settings, stop)) {
      return kNoAction;
    }
    return Modify(stop, order.OpenPrice() + direction * kFibonacciTargetMultiplier * rung * point);
  });
}

}  // namespace tarnvex
