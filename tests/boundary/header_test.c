/* The public header in strict C99: constants usable, exports linkable. */
#include <stdio.h>

#include "tarnvex.h"

int main(void) {
  int32_t flags[ModeFlagsLength] = {0};
  double params[TradeParamsLength] = {0};
  double order[OrderSnapshotLength] = {0};
  int32_t action = 0;
  double stop = 0;
  double target = 0;
  int failures = 0;

  order[Bid] = 1.5;
  order[Ask] = 1.6;
  failures += OrderPrice(order) != 1.5;
  failures += IsSafe(order) != 0;
  StealthMode(flags, params, order, &action, &stop, &target);
  failures += action != ActionNone || stop != NoPrice || target != NoPrice;
  failures += SafeMode(flags, params, order, 0) != ActionNone;
  failures += Epsilon != 1e-8 || ActionModify != -1 || ActionClose != -2;
  failures += TARNVEX_VERSION_NUMBER < 10000;
  ManageProfit(flags, params, order, &action, &stop, &target);
  failures += action != ActionNone;
  (void)CalcProfit(params, order);
  if (failures != 0) {
    printf("%d failures\n", failures);
  }
  return failures != 0;
}
