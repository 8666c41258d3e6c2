/*
 * Turns one order and the host's settings into an action code with a new stop and target, by
 * whichever ladder the mode flags select. Modes, Settings and Order only point into the host's
 * arrays.
 */
#include "manage/fibonacci_ladder.h"
#include "manage/step_ladder.h"
#include "order/decision.h"
#include "order/order.h"
#include "order/settings.h"
#include "tarnvex.h"

void TARNVEX_CALL ManageProfit(const int32_t* modeFlags, const double* tradeParams,
                               const double* orderSnapshot, int32_t* actionCode,
                               double* newStopLoss, double* newTakeProfit) {
  using namespace tarnvex;
  // Must stay ahead of the ladders' reads, since its constructor already writes to the host.
  const Outputs outputs(actionCode, newStopLoss, newTakeProfit);
  const Modes modes(modeFlags);
  const Settings settings(tradeParams);
  const Order order(orderSnapshot);
  outputs.Answer(modes.UseFibonacci() ? FibonacciLadder(settings, order)
                                      : StepLadder(modes, settings, order));
}
