// The public header from C++: prefixed names at global scope, the short
// names in namespace tarnvex, all usable in constant expressions; with
// TARNVEX_SHORT_NAMES (short_names_test.cpp) the short names at global scope
// too.
#include <cstdio>

#include "tarnvex.h"

// A host's own globals by the short names do not clash with the header's.
[[maybe_unused]] static const double Bid = 1.5;
[[maybe_unused]] static const int Epsilon = 7;
namespace host {
[[maybe_unused]] constexpr int PointSize = 12;
}  // namespace host
using namespace host;

static_assert(TarnvexActionNone == -19740204);
static_assert(TarnvexNoPrice == -1974.0204 && TarnvexEpsilon == 1e-8);
static_assert(tarnvex::ActionNone == TarnvexActionNone);
static_assert(tarnvex::ActionModify == -1 && tarnvex::ActionClose == -2);
static_assert(tarnvex::NoPrice == -1974.0204);
static_assert(tarnvex::Epsilon == 1e-8);
static_assert(tarnvex::ModeFlagsLength == 4 && tarnvex::TradeParamsLength == 11 &&
              tarnvex::OrderSnapshotLength == 9);
static_assert(tarnvex::UseSafe == 3 && tarnvex::PointSize == 9 && tarnvex::StopGapPoints == 10 &&
              tarnvex::ProfitPoints == 8);
static_assert(PointSize == 12, "the host's own name is the one found");

int main() {
  using namespace tarnvex;
  const int32_t flags[ModeFlagsLength] = {0, 0, 1, 0};
  double params[TradeParamsLength] = {};
  double order[OrderSnapshotLength] = {};
  params[tarnvex::MaxLossPoints] = 20;
  params[TakeProfitPoints] = 60;
  params[StopLossPoints] = 30;
  params[tarnvex::PointSize] = 0.0001;
  order[tarnvex::Bid] = 1.1995;
  order[Ask] = 1.1996;
  order[OpenPrice] = 1.2;
  order[ProfitPoints] = -5;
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
