/* Loads the library by its name, as a host does, and prints what it answers
 * for one sample buy order. Written in C to show the header works from C. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tarnvex.h"

/* Loads the library at run time, looks up six exports and runs one sample order through them,
   printing each answer. The calls build on each other: the computed profit goes into the order
   first, and the stop and target from ManageProfit are written back before the later calls read
   it. A failed load or lookup ends the program with 1. */
typedef double(TARNVEX_CALL* OrderPriceFn)(const double*);
typedef double(TARNVEX_CALL* CalcProfitFn)(const double*, const double*);
typedef int32_t(TARNVEX_CALL* IsSafeFn)(const double*);
/* ManageProfit and StealthMode share this signature: both return nothing and answer through the
   last three pointers, the action code, the stop and the target. */
typedef void(TARNVEX_CALL* DecisionFn)(const int32_t*, const double*, const double*, int32_t*,
                                       double*, double*);
typedef int32_t(TARNVEX_CALL* SafeModeFn)(const int32_t*, const double*, const double*, int32_t);

static const char* ActionName(int32_t code) {
  switch (code) {
    case TarnvexActionNone:
      return "ActionNone";
    case TarnvexActionModify:
      return "ActionModify";
    case TarnvexActionClose:
      return "ActionClose";
    default:
      return "(unknown)";
  }
}

/* Reports a missing symbol but still returns NULL, leaving the caller to decide when to stop. */
static void* Resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "demo: %s not found in the library: %s\n", name, dlerror());
  }
  return symbol;
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "libTarnvex.so";
  /* A name without a slash is looked up on the loader's search path, not in the current directory.
     RTLD_NOW makes unresolved functions fail here instead of at the first call. */
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "demo: cannot load %s: %s\n", name, dlerror());
    return 1;
  }
  /* dlsym hands back an object pointer; copying its bytes is the portable
   * way to make it a function pointer in ISO C. */
  OrderPriceFn orderPrice = NULL;
  CalcProfitFn calcProfit = NULL;
  IsSafeFn isSafe = NULL;
  DecisionFn manageProfit = NULL;
  DecisionFn stealthMode = NULL;
  SafeModeFn safeMode = NULL;
/* Leaves the pointer NULL when the lookup fails, which the check after the six lookups relies on. */
#define TARNVEX_RESOLVE(variable, name)               \
  do {                                                \
    void* symbol = Resolve(library, name);            \
    if (symbol != NULL) {                             \
      memcpy(&(variable), &symbol, sizeof(variable)); \
    }                                                 \
  } while (0)
  TARNVEX_RESOLVE(orderPrice, "OrderPrice");
  TARNVEX_RESOLVE(calcProfit, "CalcProfit");
  TARNVEX_RESOLVE(isSafe, "IsSafe");
  TARNVEX_RESOLVE(manageProfit, "ManageProfit");
  TARNVEX_RESOLVE(stealthMode, "StealthMode");
  TARNVEX_RESOLVE(safeMode, "SafeMode");
#undef TARNVEX_RESOLVE
  /* Tested only after all six lookups, so one run names every missing export. */
  if (!orderPrice || !calcProfit || !isSafe || !manageProfit || !stealthMode || !safeMode) {
    return 1;
  }

  /* A buy opened at 100.00, 53 points up, no stop and no target yet. */
  int32_t flags[TarnvexModeFlagsLength] = {0};
  double params[TarnvexTradeParamsLength] = {0};
  double order[TarnvexOrderSnapshotLength] = {0};
  flags[TarnvexUseTrailing] = 1;
  flags[TarnvexUseStealth] = 1;
  flags[TarnvexUseSafe] = 1;
  /* Distances are in points: with a point size of 0.01, this step of 20 is 0.20 in price. */
  params[TarnvexStepPoints] = 20;
  params[TarnvexTrailAfterSteps] = 1;
  params[TarnvexMaxLossPoints] = 40;
  params[TarnvexTakeProfitPoints] = 100;
  params[TarnvexStopLossPoints] = 30;
  params[TarnvexStallExitHours] = 4;
  params[TarnvexLossExitHours] = 8;
  params[TarnvexLossExitPoints] = 20;
  params[TarnvexPointSize] = 0.01;
  params[TarnvexStopGapPoints] = 10;
  order[TarnvexOrderType] = 0;
  order[TarnvexBid] = 100.53;
  order[TarnvexAsk] = 100.55;
  order[TarnvexOpenPrice] = 100.00;
  order[TarnvexOpenTime] = 1700000000;
  /* Has to follow the prices and the point size, which it is computed from: (100.53 - 100.00) /
     0.01 is about 53. */
  order[TarnvexProfitPoints] = calcProfit(params, order);

  printf("Sample order: buy opened at %.2f, Bid %.2f, Ask %.2f, no stop, no target\n",
         order[TarnvexOpenPrice], order[TarnvexBid], order[TarnvexAsk]);
  printf("  OrderPrice   %.5f\n", orderPrice(order));
  printf("  CalcProfit   %.5f points\n", order[TarnvexProfitPoints]);
  printf("  IsSafe       %d\n", isSafe(order));

  int32_t action = 0;
  double stop = 0;
  double target = 0;
  manageProfit(flags, params, order, &action, &stop, &target);
  printf("  ManageProfit %s, stop %.5f, target %.5f\n", ActionName(action), stop, target);
  order[TarnvexStopLoss] = stop;
  order[TarnvexTakeProfit] = target;
  printf("  IsSafe       %d once the stop is at %.2f\n", isSafe(order), stop);

  /* Reuses the three output variables; the stop and target from ManageProfit are already kept in
     the order. */
  stealthMode(flags, params, order, &action, &stop, &target);
  printf("  StealthMode  %s (the order is in profit)\n", ActionName(action));
  /* Nine hours is 32400 seconds after the open time, beyond both the 4 and the 8 hour settings
     above. */
  printf("  SafeMode     %s after 9 hours (the stop is locked in profit)\n",
         ActionName(safeMode(flags, params, order, 1700000000 + 9 * 3600)));

  /* The six function pointers must not be called once the library is closed. */
  dlclose(library);
  return 0;
}
