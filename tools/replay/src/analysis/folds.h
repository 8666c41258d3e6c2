// The folds of a walk-forward: the price file cut into a training window
// and the test window after it, fold after fold.
#pragma once

#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <vector>

#include "engine/engine.h"

namespace tarnvex::replay {

// A fold's windows, and whether each holds a price.
struct PlannedFold {
  Fold fold;
  bool trainingEmpty = false;
  bool testEmpty = false;
};

// The folds over the days of the price file. Windows start at midnight
// UTC: fold i's training window at the first price's day plus i steps
// (every one at that day when anchored), its test window where the
// training window ends. A month is a month of the calendar, counted from
// the first day (the 31st plus a month is the last day of a shorter
// month), and each boundary is worked out from the first day, never from
// the one before. Folds follow one another while a test window ends by the
// midnight after the last price. A fold with a window that holds no price
// (a weekend, a holiday) is kept, marked, to be skipped. Throws UsageError
// when no fold fits, when none has prices in both windows, or when the test
// windows would overlap.
std::vector<PlannedFold> PlanFolds(const WalkForwardRequest& request,
                                   const PriceCalendar& calendar);

}  // namespace tarnvex::replay
