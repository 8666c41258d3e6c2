#include "manage/fibonacci_ladder.h"
#include "manage/step_ladder.h"
#include "tarnvex.h"

// The ladder chosen writes the whole output triple on every path.
void TARNVEX_CALL ManageProfit(const int32_t* modeFlags, const double* tradeParams,
                               const double* orderSnapshot, int32_t* actionCode,
                               double* newStopLoss, double* newTakeProfit) {
  if (modeFlags[UseFibonacci] == 0) {
    tarnvex::StepLadder(modeFlags, tradeParams, orderSnapshot, actionCode, newStopLoss,
                        newTakeProfit);
  } else {
    tarnvex::FibonacciLadder(tradeParams, orderSnapshot, actionCode, newStopLoss, newTakeProfit);
  }
}
