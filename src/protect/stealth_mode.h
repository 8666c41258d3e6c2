// Stealth exits: a losing order is closed at its loss limit, and short of
// it given a stop loss and a take profit at the configured distances.
#pragma once

#include "order/decision.h"
#include "order/initial_take_profit.h"
#include "order/order.h"
#include "order/settings.h"
#include "order/tolerance.h"
#include "protect/initial_stop_loss.h"
#include "protect/targets_in_place.h"

namespace tarnvex {

constexpr Decision StealthMode(const Modes& modes, const Settings& settings, const Order& order) {
  if (!modes.UseStealth()) {
    return kNoAction;
  }
  // Only a losing order, at least Epsilon below break-even, is touched.
  const double profit = order.ProfitPoints();
  if (!IsBelow(profit, 0.0)) {
    return kNoAction;
  }
  // The close comes from the reported loss alone, whatever the levels.
  if (IsLessOrEqual(profit, -settings.MaxLossPoints())) {
    return kClose;
  }
  if (TargetsInPlace(order, settings)) {
    return kNoAction;
  }
  // Both levels go together, even when only one is out of place.
  return OnItsSide(order, [&](const Order& sided, auto /*side*/) {
    return Modify(InitialStopLoss(sided, settings), InitialTakeProfit(sided, settings));
  });
}

}  // namespace tarnvex
