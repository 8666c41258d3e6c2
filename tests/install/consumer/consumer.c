/* Uses the installed header and library: one call of each export. */
#include <stdio.h>
#include <tarnvex.h>

#if TARNVEX_VERSION_NUMBER < 10000
#error "the installed header is older than 1.0.0"
#endif

int main(void) {
  const int32_t modeFlags[TarnvexModeFlagsLength] = {0, 0, 1, 1};
  const double tradeParams[TarnvexTradeParamsLength] = {10, 1, 40, 50, 30, 2, 4, 10, 0, 0.01, 5};
  const double order[TarnvexOrderSnapshotLength] = {0, 0, 100.40, 100.42, 100.0, 0, 0, 0, 40};
  int32_t action = 0;
  double stop = 0;
  double target = 0;
  /* The outputs start at zero and this call's results appear only in the printed line, because
     StealthMode writes to the same three variables afterwards. */
  ManageProfit(modeFlags, tradeParams, order, &action, &stop, &target);
  printf("OrderPrice %.5f, CalcProfit %.5f, IsSafe %d, ManageProfit %d %.5f %.5f\n",
         OrderPrice(order), CalcProfit(tradeParams, order), (int)IsSafe(order), (int)action, stop,
         target);
  StealthMode(modeFlags, tradeParams, order, &action, &stop, &target);
  const int32_t safe = SafeMode(modeFlags, tradeParams, order, 0);
  /* Here action is what StealthMode left, so both decisions must be none. The price can be
     compared exactly: this order's answer is its Bid entry, built from the same literal 100.40. */
  return OrderPrice(order) == 100.40 && action == TarnvexActionNone && safe == TarnvexActionNone
             ? 0
             : 1;
}
