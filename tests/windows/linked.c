/* Links against the import library instead of loading the DLL by hand: the
 * exports are called as tarnvex.h declares them. On 32-bit Windows the
 * references are to the __stdcall symbols (_OrderPrice@4 and so on), which
 * the import library must carry for this program to link at all. */
#include <stdio.h>

#include "tarnvex.h"

int main(void) {
  static const int32_t modeFlags[TarnvexModeFlagsLength] = {0, 1, 1, 1};
  static const double tradeParams[TarnvexTradeParamsLength] = {10, 1,  40, 50,     30, 2,
                                                               4,  10, 0,  0.0001, 5};
  static const double buy[TarnvexOrderSnapshotLength] = {0,    0, 1.1040, 1.1042, 1.1000,
                                                         1000, 0, 0,      40};
  int32_t action = 0;
  double stop = 0;
  double target = 0;
  int failures = 0;

  if (OrderPrice(buy) != 1.1040) {
    fprintf(stderr, "FAIL: OrderPrice of a buy is not its Bid\n");
    ++failures;
  }
  if (!(CalcProfit(tradeParams, buy) > 39.9 && CalcProfit(tradeParams, buy) < 40.1)) {
    fprintf(stderr, "FAIL: CalcProfit gave %.17g, expected about 40\n",
            CalcProfit(tradeParams, buy));
    ++failures;
  }
  if (IsSafe(buy) != 0) {
    fprintf(stderr, "FAIL: an order without a stop is safe\n");
    ++failures;
  }
  ManageProfit(modeFlags, tradeParams, buy, &action, &stop, &target);
  if (action != TarnvexActionModify) {
    fprintf(stderr, "FAIL: ManageProfit answered %d, expected ActionModify\n", (int)action);
    ++failures;
  }
  StealthMode(modeFlags, tradeParams, buy, &action, &stop, &target);
  if (action != TarnvexActionNone || stop != TarnvexNoPrice || target != TarnvexNoPrice) {
    fprintf(stderr, "FAIL: StealthMode touched a winning order\n");
    ++failures;
  }
  if (SafeMode(modeFlags, tradeParams, buy, 1000 + 5 * 3600) != TarnvexActionClose) {
    fprintf(stderr, "FAIL: SafeMode kept an order past its loss exit\n");
    ++failures;
  }
  printf("six exports called through the import library: %s\n", failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
