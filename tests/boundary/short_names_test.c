/* The short names at global scope in C, asked for with TARNVEX_SHORT_NAMES:
 * each one the value of its prefixed name. */
#define TARNVEX_SHORT_NAMES
#include <stdio.h>

#include "tarnvex.h"

/* Unary plus: each enumerator as the int it is, whatever its enum. */
#define SAME(name) (+(name) == +(Tarnvex##name))

int main(void) {
  const int same = SAME(UseFibonacci) && SAME(UseTrailing) && SAME(UseStealth) && SAME(UseSafe) &&
                   SAME(ModeFlagsLength) && SAME(StepPoints) && SAME(TrailAfterSteps) &&
                   SAME(MaxLossPoints) && SAME(TakeProfitPoints) && SAME(StopLossPoints) &&
                   SAME(StallExitHours) && SAME(LossExitHours) && SAME(LossExitPoints) &&
                   SAME(PointSize) && SAME(StopGapPoints) && SAME(TradeParamsLength) &&
                   SAME(OrderType) && SAME(Bid) && SAME(Ask) && SAME(OpenPrice) && SAME(OpenTime) &&
                   SAME(TakeProfit) && SAME(StopLoss) && SAME(ProfitPoints) &&
                   SAME(OrderSnapshotLength) && SAME(ActionNone) && SAME(ActionModify) &&
                   SAME(ActionClose) && SAME(NoPrice) && SAME(Epsilon);
  double order[OrderSnapshotLength] = {0};
  order[OrderType] = 1;
  order[Ask] = 2.5;
  if (!same || OrderPrice(order) != 2.5) {
    printf("a short name differs from its prefixed name\n");
    return 1;
  }
  return 0;
}
