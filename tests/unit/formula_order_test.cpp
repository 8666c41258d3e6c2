// Every price formula multiplies from left to right and adds or subtracts
// last. Written any other way, the same decimal rule gives other bits, and
// other bits move stops across thresholds. Each row's operands were picked
// so that the grouping named in the row gives a result one bit away from
// the expected one, on the buy side and on the sell side.
#include <gtest/gtest.h>

#include <cstdint>

#include "bits.h"
#include "manage/extended_take_profit.h"
#include "manage/fibonacci_ladder.h"
#include "manage/step_ladder.h"
#include "manage/trailing_stop.h"
#include "order/decision.h"
#include "order/order.h"
#include "order/settings.h"

namespace {

using namespace tarnvex;
using support::Bits;

struct Arrays {
  std::int32_t flags[ModeFlagsLength] = {};
  double params[TradeParamsLength] = {};
  double snapshot[OrderSnapshotLength] = {};
};

enum class Formula { Extended, Trailing, StepStop, FibonacciTarget };

struct Row {
  const char* name;
  Formula formula;
  double type;
  double expected;
  double regrouped;  // the one-bit-off answer of the grouping the row rules out
};

// TakeProfit + direction * 5 * StepPoints * PointSize, not 5 * (StepPoints *
// PointSize); exit price - direction * (gap * point + point * 0.5), not
// (gap + 0.5) * point; OpenPrice + direction * k * StepPoints * PointSize,
// not k * (StepPoints * PointSize); OpenPrice + direction * 5 * rung *
// PointSize, not 5 * (rung * PointSize).
constexpr Row kRows[] = {
    {"buy, pushed target", Formula::Extended, 0, 0x1.861f7c45cbbc3p+7, 0x1.861f7c45cbbc2p+7},
    {"sell, pushed target", Formula::Extended, 1, 0x1.7732bde3fbbd7p+7, 0x1.7732bde3fbbd8p+7},
    {"buy, trailing stop", Formula::Trailing, 0, 0x1.683d29563a9f4p+4, 0x1.683d29563a9f3p+4},
    {"sell, trailing stop", Formula::Trailing, 1, 0x1.73c829cfdd228p+4, 0x1.73c829cfdd229p+4},
    {"buy, step stop seven steps up", Formula::StepStop, 0, 0x1.e58b439581062p+5,
     0x1.e58b439581063p+5},
    {"sell, step stop seven steps down", Formula::StepStop, 1, 0x1.e00e560418938p+5,
     0x1.e00e560418937p+5},
    {"buy, target of rung 55", Formula::FibonacciTarget, 0, 0x1.55547ae147ae1p+5,
     0x1.55547ae147ae2p+5},
    {"sell, target of rung 55", Formula::FibonacciTarget, 1, 0x1.96a5e353f7cefp+3,
     0x1.96a5e353f7ceep+3},
};

double Compute(const Row& row) {
  Arrays a;
  a.snapshot[OrderType] = row.type;
  switch (row.formula) {
    case Formula::Extended:
      a.snapshot[TakeProfit] = 191.3303;
      a.params[StepPoints] = 13.7;
      a.params[PointSize] = 0.05447;
      return ExtendedTakeProfit(Order(a.snapshot), Settings(a.params));
    case Formula::Trailing:
      a.snapshot[Bid] = 22.7546;
      a.snapshot[Ask] = 22.9967;
      a.params[StopGapPoints] = 3.9;
      a.params[PointSize] = 0.05447;
      return TrailingStop(Order(a.snapshot), Settings(a.params));
    case Formula::StepStop: {
      // 5.25 points make seven whole steps of 0.7; the price is far from
      // the stop, so the step stop itself is the answer.
      a.snapshot[OpenPrice] = 60.35;
      a.snapshot[ProfitPoints] = 5.25;
      a.snapshot[Bid] = 100;
      a.snapshot[Ask] = 1;
      a.params[StepPoints] = 0.7;
      a.params[PointSize] = 0.07;
      const Decision d = StepLadder(Modes(a.flags), Settings(a.params), Order(a.snapshot));
      EXPECT_EQ(d.action, ActionModify);
      return d.stopLoss;
    }
    case Formula::FibonacciTarget: {
      a.snapshot[OpenPrice] = 27.687;
      a.snapshot[ProfitPoints] = 60;
      a.params[PointSize] = 0.05447;
      const Decision d = FibonacciLadder(Settings(a.params), Order(a.snapshot));
      EXPECT_EQ(d.action, ActionModify);
      return d.takeProfit;
    }
  }
  return 0;
}

TEST(FormulaOrder, ProductsLeftToRightSumsLast) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(Bits(row.expected), Bits(row.regrouped)) << "the row tells no groupings apart";
    const double got = Compute(row);
    EXPECT_EQ(Bits(got), Bits(row.expected))
        << std::hexfloat << got << ", expected " << row.expected
        << (Bits(got) == Bits(row.regrouped) ? " (the grouping ruled out)" : "");
  }
}

}  // namespace
