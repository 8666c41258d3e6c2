// The small rules on one order that the decisions build on: whether a stop
// improves, and the first take profit.
#include <gtest/gtest.h>

#include <limits>

#include "order/order.h"

namespace {

using namespace tarnvex;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Order {
  double snapshot[OrderSnapshotLength] = {};
  double params[TradeParamsLength] = {};

  Order(double type, double stopLoss) {
    snapshot[OrderType] = type;
    snapshot[StopLoss] = stopLoss;
    snapshot[OpenPrice] = 100;
    params[PointSize] = 0.25;
    params[TakeProfitPoints] = 40;
  }
};

TEST(StopImproves, NeedsOnePointInTheOrdersFavour) {
  struct Row {
    const char* name;
    double type;
    double stopLoss;
    double candidate;
    bool improves;
  };
  const Row rows[] = {
      {"buy, one point up", 0, 100, 100.25, true},
      {"buy, one point less 5e-9", 0, 100, 100.25 - 5e-9, true},
      {"buy, one point less 1.5e-8", 0, 100, 100.25 - 1.5e-8, false},
      {"buy, less than a point", 0, 100, 100.2, false},
      {"buy, backwards", 0, 100, 99, false},
      {"sell, one point down", 1, 100, 99.75, true},
      {"sell, less than a point", 1, 100, 99.8, false},
      {"sell, backwards", 1, 100, 101, false},
      {"type 2 is a sell", 2, 100, 99.75, true},
      {"type 0.5 is a buy", 0.5, 100, 100.25, true},
      {"no stop: anything", 0, 0, 1, true},
      {"no stop: even backwards for a sell", 1, 0, 1e9, true},
      {"stop within Epsilon of zero is none", 0, 5e-9, -50, true},
      {"no stop: a NaN candidate", 0, 0, kNaN, true},
      {"a stop exactly Epsilon counts", 0, 1e-8, -50, false},
      {"a NaN candidate never improves a stop", 0, 100, kNaN, false},
      {"a NaN stop counts as present", 0, kNaN, 1e9, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Order order(row.type, row.stopLoss);
    EXPECT_EQ(StopImproves(order.snapshot, order.params, row.candidate), row.improves);
  }
}

TEST(StopImproves, PointSizeZeroLeavesNoMargin) {
  Order order(0, 100);
  order.params[PointSize] = 0;
  EXPECT_TRUE(StopImproves(order.snapshot, order.params, 100));
  EXPECT_TRUE(StopImproves(order.snapshot, order.params, 100 - 5e-9));
  EXPECT_FALSE(StopImproves(order.snapshot, order.params, 99.9));
}

TEST(InitialTakeProfit, TakeProfitPointsOnTheProfitSide) {
  Order buy(0, 0);
  buy.snapshot[TakeProfit] = 123;
  EXPECT_EQ(InitialTakeProfit(buy.snapshot, buy.params), 110);
  Order sell(1, 0);
  sell.snapshot[TakeProfit] = 95;
  EXPECT_EQ(InitialTakeProfit(sell.snapshot, sell.params), 90);
  Order nanType(kNaN, 0);
  EXPECT_EQ(InitialTakeProfit(nanType.snapshot, nanType.params), 90);
}

TEST(IsSafeRule, OnlyTypesZeroAndOne) {
  for (double type : {2.0, -1.0, 3.5, kNaN, 1e12}) {
    Order order(type, 99);
    EXPECT_EQ(tarnvex::IsSafe(order.snapshot), 0) << type;
    order.snapshot[StopLoss] = 101;
    EXPECT_EQ(tarnvex::IsSafe(order.snapshot), 0) << type;
  }
}

}  // namespace
