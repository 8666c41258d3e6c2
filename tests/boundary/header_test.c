/* The public header in strict C99: every name prefixed, the constants
 * usable, the exports linkable. */
#include <stdio.h>

#include "tarnvex.h"

/* A host with globals of its own by the short names still compiles. */
static const double Bid = 1.5;
static int Epsilon = 7;
static int ActionNone = 0;

int main(void) {
  int32_t flags[TarnvexModeFlagsLength] = {0};
  double params[TarnvexTradeParamsLength] = {0};
  double order[TarnvexOrderSnapshotLength] = {0};
  int32_t action = 0;
  double stop = 0;
  double target = 0;
  int failures = 0;

  order[TarnvexBid] = Bid;
  order[TarnvexAsk] = 1.6;
  failures += OrderPrice(order) != 1.5;
  failures += IsSafe(order) != 0;
  StealthMode(flags, params, order, &action, &stop, &target);
  failures += action != TarnvexActionNone || stop != TarnvexNoPrice || target != TarnvexNoPrice;
  failures += SafeMode(flags, params, order, 0) != TarnvexActionNone;
  failures += TarnvexEpsilon != 1e-8 || TarnvexActionModify != -1 || TarnvexActionClose != -2;
  failures += TARNVEX_VERSION_NUMBER < 10000;
  ManageProfit(flags, params, order, &action, &stop, &target);
  failures += action != TarnvexActionNone;
  failures += Epsilon != 7 || ActionNone != 0;
  (void)CalcProfit(params, order);
  if (failures != 0) {
    printf("%d failures\n", failures);
  }
  return failures != 0;
}
