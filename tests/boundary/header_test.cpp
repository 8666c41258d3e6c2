// The public header from C++: constants usable in constant expressions.
#include <cstdio>

#include "tarnvex.h"

static_assert(ActionNone == -19740204);
static_assert(ActionModify == -1 && ActionClose == -2);
static_assert(NoPrice == -1974.0204);
static_assert(Epsilon == 1e-8);
static_assert(ModeFlagsLength == 4 && TradeParamsLength == 11 && OrderSnapshotLength == 9);
static_assert(UseSafe == 3 && PointSize == 9 && StopGapPoints == 10 && ProfitPoints == 8);

int main() {
  const int32_t flags[ModeFlagsLength] = {0, 0, 1, 0};
  const double params[TradeParamsLength] = {0, 0, 20, 60, 30, 0, 0, 0, 0, 0.0001, 0};
  const double order[OrderSnapshotLength] = {0, 0, 1.1995, 1.1996, 1.2, 0, 0, 0, -5};
  int32_t action = 0;
  double stop = 0;
  double target = 0;
  StealthMode(flags, params, order, &action, &stop, &target);
  if (action != ActionModify) {
    std::printf("expected ActionModify, got %d\n", action);
    return 1;
  }
  return 0;
}
