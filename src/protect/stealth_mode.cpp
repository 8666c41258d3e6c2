/*
 * Wraps the host's raw arrays in the rule's types, lets the inline rule reach one Decision, and
 * has Outputs deliver it through the three result pointers.
 */
#include "protect/stealth_mode.h"

#include "order/decision.h"
#include "order/order.h"
#include "order/settings.h"
#include "tarnvex.h"

void TARNVEX_CALL StealthMode(const int32_t* modeFlags, const double* tradeParams,
                              const double* orderSnapshot, int32_t* actionCode, double* newStopLoss,
                              double* newTakeProfit) {
  using namespace tarnvex;
  const Outputs outputs(actionCode, newStopLoss, newTakeProfit);
  outputs.Answer(
      tarnvex::StealthMode(Modes(modeFlags), Settings(tradeParams), Order(orderSnapshot)));
}
