// The short names at global scope in C++, asked for with TARNVEX_SHORT_NAMES.
#define TARNVEX_SHORT_NAMES
#include "tarnvex.h"

// No using directive appears here, so these unqualified names resolve through the global scope.
static_assert(UseFibonacci == TarnvexUseFibonacci && UseSafe == TarnvexUseSafe);
static_assert(PointSize == TarnvexPointSize && StopGapPoints == TarnvexStopGapPoints);
static_assert(Bid == TarnvexBid && ProfitPoints == TarnvexProfitPoints);
static_assert(OrderSnapshotLength == 9 && TradeParamsLength == 11 && ModeFlagsLength == 4);
static_assert(ActionNone == TarnvexActionNone && ActionClose == TarnvexActionClose);
static_assert(NoPrice == TarnvexNoPrice && Epsilon == TarnvexEpsilon);

int main() {
  double order[OrderSnapshotLength] = {};
  // Type 0 is a buy, priced at Bid. Ask stays 0, so reading the wrong side fails.
  order[OrderType] = 0;
  order[Bid] = 1.25;
  return OrderPrice(order) == 1.25 ? 0 : 1;
}
