#include "order/order.h"
#include "protect/initial_stop_loss.h"
#include "protect/targets_in_place.h"
#include "tarnvex.h"

void TARNVEX_CALL StealthMode(const int32_t* modeFlags, const double* tradeParams,
                              const double* orderSnapshot, int32_t* actionCode, double* newStopLoss,
                              double* newTakeProfit) {
  using namespace tarnvex;
  *actionCode = ActionNone;
  *newStopLoss = NoPrice;
  *newTakeProfit = NoPrice;

  if (modeFlags[UseStealth] == 0) {
    return;
  }
  // Only a losing order, at least Epsilon below break-even, is touched.
  const double profit = orderSnapshot[ProfitPoints];
  if (!IsBelow(profit, 0.0)) {
    return;
  }
  // The close comes from the reported loss alone, whatever the levels.
  if (IsLessOrEqual(profit, -tradeParams[MaxLossPoints])) {
    *actionCode = ActionClose;
    return;
  }
  if (TargetsInPlace(orderSnapshot, tradeParams)) {
    return;
  }
  // Both levels go together, even when only one is out of place.
  *actionCode = ActionModify;
  *newStopLoss = InitialStopLoss(orderSnapshot, tradeParams);
  *newTakeProfit = InitialTakeProfit(orderSnapshot, tradeParams);
}
