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

// The index of the first rung from From up to, not including, Last that is
// above the lockable profit, or Last when none of them is: the caller knows
// that the rung at Last is above. A binary search, unrolled as the bounds
// are constants: whether the middle rung is above tells which half holds the
// first rung above.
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
  // For the same reason the first rung above can be found by halving.
  constexpr std::size_t kTop = FibonacciLevels.size() - 1;
  if (!IsAbove(Rung(kTop), lockable)) {
    return;
  }
  const std::size_t above = FirstRungAbove<1, kTop>(lockable);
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
