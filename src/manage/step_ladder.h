// Profit management in whole steps of StepPoints, with a fallback to
// trailing the price.
#pragma once

#include <cstdint>

#include "manage/extended_take_profit.h"
#include "manage/step_count.h"
#include "manage/stop_clear_of_price.h"
#include "manage/trailing_stop.h"
#include "order/order.h"
#include "tarnvex.h"

namespace tarnvex {

constexpr void StepLadder(const std::int32_t* modeFlags, const double* tradeParams,
                          const double* orderSnapshot, std::int32_t* actionCode,
                          double* newStopLoss, double* newTakeProfit) {
  *actionCode = ActionNone;
  *newStopLoss = NoPrice;
  *newTakeProfit = NoPrice;

  // The profit must exceed one step after the stop gap is set aside.
  const double profit = orderSnapshot[ProfitPoints];
  const double step = tradeParams[StepPoints];
  if (!IsAbove(profit - tradeParams[StopGapPoints], step)) {
    return;
  }

  // The rest of the call, on one path for a buy and one for a sell.
  OnEachSide(
      orderSnapshot, [&](bool buy) __attribute__((always_inline)) {
        const double direction = buy ? 1.0 : -1.0;
        const std::int32_t steps = StepCount(profit, step);
        const double stepStop = orderSnapshot[OpenPrice] + direction * static_cast<double>(steps) *
                                                               step * tradeParams[PointSize];
        // A refused step stop ends the call: no trailing stop is tried instead.
        if (!StopImproves(orderSnapshot, tradeParams, stepStop)) {
          return;
        }
        // Both modifications below carry the same target, worked out only where
        // one is made, and before the first output is written: an output may
        // alias an input for all the compiler knows, and would make it read the
        // order again.
        if (StopClearOfPrice(tradeParams, orderSnapshot, stepStop)) {
          const double target = ExtendedTakeProfit(tradeParams, orderSnapshot);
          *actionCode = ActionModify;
          *newStopLoss = stepStop;
          *newTakeProfit = target;
          return;
        }

        // The step stop is too close to the price. Trail it instead, but only
        // once more whole steps are made than TrailAfterSteps: an exact
        // comparison, false for a NaN setting.
        if (modeFlags[UseTrailing] == 0) {
          return;
        }
        if (!(tradeParams[TrailAfterSteps] < static_cast<double>(steps))) {
          return;
        }
        const double trailingStop = TrailingStop(tradeParams, orderSnapshot);
        if (!StopImproves(orderSnapshot, tradeParams, trailingStop)) {
          return;
        }
        const double target = ExtendedTakeProfit(tradeParams, orderSnapshot);
        *actionCode = ActionModify;
        *newStopLoss = trailingStop;
        *newTakeProfit = target;
      });
}

}  // namespace tarnvex
