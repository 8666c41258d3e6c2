// Whether a candidate stop improves on the current one: the rule both
// ladders apply to every stop they propose.
#include <gtest/gtest.h>

#include <limits>

#include "order/order.h"
#include "order/settings.h"
#include "order/stop_improves.h"

namespace {

using namespace tarnvex;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Arrays {
  double snapshot[OrderSnapshotLength] = {};
  double params[TradeParamsLength] = {};

  // Entries not set here stay zero. OpenPrice is 100 in every row, so differing answers come from
  // the type, the stop, the point size and the candidate.
  Arrays(double type, double stopLoss, double pointSize) {
    snapshot[OrderType] = type;
    snapshot[StopLoss] = stopLoss;
    snapshot[OpenPrice] = 100;
    params[PointSize] = pointSize;
  }
};

TEST(StopImproves, NeedsOnePointInTheOrdersFavour) {
  struct Row {
    const char* name;
    double type;
    double stopLoss;
    double pointSize;
    double candidate;
    bool improves;
  };
  // A gain may fall short of one point by less than Epsilon, 1e-8: from a stop of 100 with a point
  // of 0.25, missing 100.25 by 5e-9 passes and missing it by 1.5e-8 fails. For a sell the gain is
  // counted downwards. A stop closer to zero than Epsilon means no stop, and then even a NaN
  // candidate is accepted; otherwise NaN on either side is refused. With PointSize 0 the required
  // gain is zero, so 100 - 5e-9 still passes and 99.9 does not.
  const Row rows[] = {
      {"buy, one point up", 0, 100, 0.25, 100.25, true},
      {"buy, one point less 5e-9", 0, 100, 0.25, 100.25 - 5e-9, true},
      {"buy, one point less 1.5e-8", 0, 100, 0.25, 100.25 - 1.5e-8, false},
      {"buy, less than a point", 0, 100, 0.25, 100.2, false},
      {"buy, backwards", 0, 100, 0.25, 99, false},
      {"sell, one point down", 1, 100, 0.25, 99.75, true},
      {"sell, less than a point", 1, 100, 0.25, 99.8, false},
      {"sell, backwards", 1, 100, 0.25, 101, false},
      {"type 2 is a sell", 2, 100, 0.25, 99.75, true},
      {"type 0.5 is a buy", 0.5, 100, 0.25, 100.25, true},
      {"no stop: anything", 0, 0, 0.25, 1, true},
      {"no stop: even backwards for a sell", 1, 0, 0.25, 1e9, true},
      {"stop within Epsilon of zero is none", 0, 5e-9, 0.25, -50, true},
      {"no stop: a NaN candidate", 0, 0, 0.25, kNaN, true},
      {"a stop exactly Epsilon counts", 0, 1e-8, 0.25, -50, false},
      {"a NaN candidate never improves a stop", 0, 100, 0.25, kNaN, false},
      {"a NaN stop counts as present", 0, kNaN, 0.25, 1e9, false},
      {"PointSize 0: the same stop improves", 0, 100, 0, 100, true},
      {"PointSize 0: half Epsilon below", 0, 100, 0, 100 - 5e-9, true},
      {"PointSize 0: backwards", 0, 100, 0, 99.9, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The arrays are held in a named object so that they outlive the Order and Settings built from
    // them in the next statement.
    const Arrays a(row.type, row.stopLoss, row.pointSize);
    EXPECT_EQ(StopImproves(Order(a.snapshot), Settings(a.params), row.candidate), row.improves);
  }
}

}  // namespace
