// Profit management on a fixed ladder of Fibonacci rungs, in points from the
// open price.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "order/order.h"
#include "tarnvex.h"

namespace tarnvex {

// The last rung only bounds the ladder: a lockable profit that reaches 987
// gets no stop at all.
inline constexpr std::array<std::int32_t, 13> FibonacciLevels = {3,  5,   8,   13,  21,  34, 55,
                                                                 89, 144, 233, 377, 610, 987};

constexpr double kFibonacciEntryPoints = 3.0;
constexpr double kFibonacciTargetMultiplier = 5.0;

// The rung at an index, converted exactly to a double.
constexpr double Rung(std::size_t index) { return static_cast<double>(FibonacciLevels[index]); }

// The index of the first rung from `from` up to, not including, `last` that
// is above the lockable profit, or `last` when none of them is: the caller
// knows that the rung at `last` is above.
constexpr std::size_t FirstRungAbove(std::size_t from, std::size_t last, double lockable) {
  for (std::size_t i = from; i < last; ++i) {
    if (IsAbove(Rung(i), lockable)) {
      return i;
    }
  }
  return last;
}

constexpr void FibonacciLadder(const double* tradeParams, const double* orderSnapshot,
                               std::int32_t* actionCode, double* newStopLoss,
                               double* newTakeProfit) {
  *actionCode = ActionNone;
  *newStopLoss = NoPrice;
  *newTakeProfit = NoPrice;

  // What can be locked while the gap stays between the price and the stop.
  const double lockable = orderSnapshot[ProfitPoints] - tradeParams[StopGapPoints];
  if (!IsAbove(lockable, kFibonacciEntryPoints)) {
    return;
  }

  // The rung reached is the one before the first rung above the lockable
  // profit; a profit on a rung, or within Epsilon below it, has reached it.
  // The entry test guarantees the first rung is never above. Whether a rung
  // is above can only turn from false to true up the ladder (the rounded
  // difference grows with the rung), so when the top rung is not above,
  // none is: that profit gets no stop, told by one test instead of twelve.
  // For the same reason the middle rung tells which half of the ladder holds
  // the first rung above, and only that half is walked.
  constexpr std::size_t kTop = FibonacciLevels.size() - 1;
  constexpr std::size_t kMiddle = kTop / 2;
  if (!IsAbove(Rung(kTop), lockable)) {
    return;
  }
  const std::size_t above = IsAbove(Rung(kMiddle), lockable)
                                ? FirstRungAbove(1, kMiddle, lockable)
                                : FirstRungAbove(kMiddle + 1, kTop, lockable);
  const double rung = Rung(above - 1);

  // The stop and the target, on one path for a buy and one for a sell.
  OnEachSide(
      orderSnapshot, [&](bool buy) __attribute__((always_inline)) {
        const double direction = buy ? 1.0 : -1.0;
        const double open = orderSnapshot[OpenPrice];
        const double point = tradeParams[PointSize];
        const double stop = open + direction * rung * point;
        if (!StopImproves(orderSnapshot, tradeParams, stop)) {
          return;
        }
        const double target = open + direction * kFibonacciTargetMultiplier * rung * point;
        *actionCode = ActionModify;
        *newStopLoss = stop;
        *newTakeProfit = target;
      });
}

}  // namespace tarnvex
