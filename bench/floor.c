/* The floor: six exports with the signatures of the library that do nothing
 * but give the no-action answer. Whatever a benchmark measures for these is
 * the cost of calling an export at all. */
#include "tarnvex.h"

/* There is no no-action price, so this gives Bid without looking at OrderType: a sell with Bid
   1.08500 and Ask 1.08512 also gets 1.08500. It is the one function here that reads an input
   array. */
TARNVEX_API double TARNVEX_CALL OrderPrice(const double* orderSnapshot) {
  return orderSnapshot[TarnvexBid];
}

TARNVEX_API double TARNVEX_CALL CalcProfit(const double* tradeParams, const double* orderSnapshot) {
  (void)tradeParams;
  (void)orderSnapshot;
  /* The break-even answer, given without dividing by PointSize. */
  return 0.0;
}

TARNVEX_API int32_t TARNVEX_CALL IsSafe(const double* orderSnapshot) {
  (void)orderSnapshot;
  return 0;
}

/* Stores the whole triple on every call, as the header requires when the action is not
   ActionModify. The pointers are written unchecked, so none may be null. Being static, it adds no
   seventh export. */
static void NoAction(int32_t* actionCode, double* newStopLoss, double* newTakeProfit) {
  *actionCode = TarnvexActionNone;
  *newStopLoss = TarnvexNoPrice;
  *newTakeProfit = TarnvexNoPrice;
}

TARNVEX_API void TARNVEX_CALL ManageProfit(const int32_t* modeFlags, const double* tradeParams,
                                           const double* orderSnapshot, int32_t* actionCode,
                                           double* newStopLoss, double* newTakeProfit) {
  (void)modeFlags;
  (void)tradeParams;
  (void)orderSnapshot;
  NoAction(actionCode, newStopLoss, newTakeProfit);
}

TARNVEX_API void TARNVEX_CALL StealthMode(const int32_t* modeFlags, const double* tradeParams,
                                          const double* orderSnapshot, int32_t* actionCode,
                                          double* newStopLoss, double* newTakeProfit) {
  (void)modeFlags;
  (void)tradeParams;
  (void)orderSnapshot;
  /* UseStealth is not consulted, so the flag does not change the work done. */
  NoAction(actionCode, newStopLoss, newTakeProfit);
}

TARNVEX_API int32_t TARNVEX_CALL SafeMode(const int32_t* modeFlags, const double* tradeParams,
                                          const double* orderSnapshot, int32_t currentTime) {
  (void)modeFlags;
  (void)tradeParams;
  (void)orderSnapshot;
  (void)currentTime;
  /* ActionNone is -19740204; a plain 0 would be no action code. */
  return TarnvexActionNone;
}
