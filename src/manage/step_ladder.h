// Profit management in whole steps of StepPoints, with a fallback to
// trailing the price.
#pragma once

#include <cstdint>

#include "manage/extended_take_profit.h"
#include "manage/step_count.h"
#include "manage/stop_clear_of_price.h"
#include "manage/trailing_stop.h"
#include "order/decision.h"
#include "order/order.h"
#include "order/settings.h"
#include "order/stop_improves.h"
#include "order/tolerance.h"

namespace tarnvex {

constexpr Decision StepLadder(const Modes& modes, const Settings& settings, const Order& unsided) {
  // The profit must exceed one step after the stop gap is set aside.
  const double profit = unsided.ProfitPoints();
  const double step = settings.StepPoints();
  if (!IsAbove(profit - settings.StopGapPoints(), step)) {
    return kNoAction;
  }
  return OnItsSide(unsided, [&](const Order& order, auto /*side*/) {
    const std::int32_t steps = StepCount(profit, step);
    const double stepStop = order.OpenPrice() + OrderDirection(order) * static_cast<double>(steps) *
                                                    step * settings.PointSize();
    // A refused step stop ends the call: no trailing stop is tried instead.
    if (!StopImproves(order, settings, stepStop)) {
      return kNoAction;
    }
    if (StopClearOfPrice(order, settings, stepStop)) {
      return Modify(stepStop, ExtendedTakeProfit(order, settings));
    }

    // The step stop is too close to the price. Trail it instead, but only
    // once more whole steps are made than TrailAfterSteps: an exact
    // comparison, false for a NaN setting.
    if (!modes.UseTrailing() || !(settings.TrailAfterSteps() < static_cast<double>(steps))) {
      return kNoAction;
    }
    const double trailingStop = TrailingStop(order, settings);
    if (!StopImproves(order, settings, trailingStop)) {
      return kNoAction;
    }
    return Modify(trailingStop, ExtendedTakeProfit(order, settings));
  });
}

}  // namespace tarnvex
