// Every price formula multiplies from left to right and adds or subtracts
// last. Written any other way, the same decimal rule gives other bits, and
// other bits move stops across thresholds. The operands here are chosen so
// that at least one other grouping rounds differently.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "manage/extended_take_profit.h"
#include "manage/fibonacci_ladder.h"
#include "manage/step_ladder.h"
#include "manage/trailing_stop.h"
#include "order/order.h"
#include "protect/initial_stop_loss.h"

namespace {

using namespace tarnvex;

std::uint64_t Bits(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

struct Operands {
  double snapshot[OrderSnapshotLength] = {};
  double params[TradeParamsLength] = {};
  std::int32_t flags[ModeFlagsLength] = {};

  explicit Operands(double type) {
    snapshot[OrderType] = type;
    snapshot[OpenPrice] = 1.37911;
    snapshot[Bid] = 1.61;
    snapshot[Ask] = 1.09;
    snapshot[TakeProfit] = 1.7;
    params[StepPoints] = 3.3;
    params[TakeProfitPoints] = 7.1;
    params[StopLossPoints] = 9.7;
    params[PointSize] = 0.0003;
    params[StopGapPoints] = 1.1;
  }
};

TEST(FormulaOrder, PricesGroupLeftToRight) {
  for (double type : {0.0, 1.0}) {
    SCOPED_TRACE(type);
    const Operands o(type);
    const double dir = type == 0.0 ? 1.0 : -1.0;
    const double open = o.snapshot[OpenPrice];
    const double point = o.params[PointSize];
    const double exit = type == 0.0 ? o.snapshot[Bid] : o.snapshot[Ask];

    EXPECT_EQ(Bits(InitialTakeProfit(o.snapshot, o.params)),
              Bits(dir * o.params[TakeProfitPoints] * point + open));
    EXPECT_EQ(Bits(InitialStopLoss(o.snapshot, o.params)),
              Bits(open - dir * o.params[StopLossPoints] * point));
    EXPECT_EQ(Bits(ExtendedTakeProfit(o.params, o.snapshot)),
              Bits(o.snapshot[TakeProfit] + dir * 5.0 * o.params[StepPoints] * point));
    EXPECT_EQ(Bits(TrailingStop(o.params, o.snapshot)),
              Bits(exit - dir * (o.params[StopGapPoints] * point + point * 0.5)));
  }
}

// The same operands grouped otherwise give other bits: the test above would
// see a regrouped formula.
TEST(FormulaOrder, OperandsTellGroupingsApart) {
  const Operands o(0.0);
  const double point = o.params[PointSize];
  const double leftToRight = 5.0 * o.params[StepPoints] * point;
  const double regrouped = 5.0 * (o.params[StepPoints] * point);
  EXPECT_NE(Bits(leftToRight), Bits(regrouped));
}

TEST(FormulaOrder, LadderStopsAndTargets) {
  // A step stop three steps up, and the Fibonacci rung 13 with its target,
  // in a point size for which regrouping either product changes the bits.
  Operands o(0.0);
  o.params[PointSize] = 0.05447;
  o.params[StepPoints] = 3.3;
  o.params[StopGapPoints] = 0;
  o.snapshot[ProfitPoints] = 10.5;
  o.snapshot[Bid] = 100;
  std::int32_t action = 0;
  double stop = 0;
  double target = 0;
  StepLadder(o.flags, o.params, o.snapshot, &action, &stop, &target);
  ASSERT_EQ(action, ActionModify);
  const double open = o.snapshot[OpenPrice];
  const double point = o.params[PointSize];
  EXPECT_EQ(Bits(stop), Bits(open + 1.0 * 3.0 * 3.3 * point));
  EXPECT_NE(Bits(stop), Bits(open + 1.0 * 3.0 * (3.3 * point)));

  o.snapshot[ProfitPoints] = 15;
  FibonacciLadder(o.params, o.snapshot, &action, &stop, &target);
  ASSERT_EQ(action, ActionModify);
  EXPECT_EQ(Bits(stop), Bits(open + 1.0 * 13.0 * point));
  EXPECT_EQ(Bits(target), Bits(open + 1.0 * 5.0 * 13.0 * point));
  EXPECT_NE(Bits(target), Bits(open + 1.0 * 5.0 * (13.0 * point)));
}

}  // namespace
