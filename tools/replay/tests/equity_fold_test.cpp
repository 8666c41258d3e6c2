// The band of equities at which the fold keeps its state: a caller may
// leave those prices out, so an equity inside must change nothing, and
// one just outside must change something.
#include "model/equity_fold.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarnvex::replay {
namespace {

constexpr WidePoints kPoint = WidePoints{1} << wide::kFractionBits;

// 0 -> +10 (a peak at 1) -> 0 (down 10 at 2) -> +10 (the peak again at 3):
// the band is (-Epsilon, 10 - Epsilon].
EquityFold Folded() {
  EquityFold fold;
  fold.See(0, 0);
  fold.See(1, 10 * kPoint);
  fold.See(2, 0);
  fold.See(3, 10 * kPoint);
  return fold;
}

bool Differ(const Drawdown& a, const Drawdown& b) {
  return a.points != b.points || a.start != b.start || a.end != b.end;
}

// What the fold tells after a price at equity (time 4), and after a fall
// to -20 (time 5), against the fold that never saw the price.
bool Changes(WidePoints equity) {
  EquityFold seen = Folded();
  EquityFold skipped = Folded();
  seen.See(4, equity);
  const bool now = Differ(seen.Largest(), skipped.Largest());
  for (EquityFold* fold : {&seen, &skipped}) {
    fold->See(5, -20 * kPoint);
  }
  return now || Differ(seen.Largest(), skipped.Largest());
}

TEST(EquityFoldBand, InsideChangesNothingOutsideDoes) {
  const std::optional<EquityFold::Band> band = Folded().Unchanging();
  ASSERT_TRUE(band);
  EXPECT_EQ(band->upTo, 10 * kPoint - kWideEpsilon);
  EXPECT_EQ(band->above, -kWideEpsilon);
  const struct {
    WidePoints equity;
    bool changes;
  } cases[] = {
      {band->upTo, false},       // short of the peak by exactly Epsilon: apart
      {band->upTo + 1, true},    // within Epsilon: stands at the peak, a new start
      {5 * kPoint, false},       // between
      {band->above + 1, false},  // a fall short of the largest by less than Epsilon
      {band->above, true},       // a fall deeper by Epsilon: the largest
      {11 * kPoint, true},       // a new peak
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Changes(c.equity), c.changes) << static_cast<double>(c.equity) / 0x1p64;
  }
}

TEST(EquityFoldBand, NoneBeforeTheFirstPriceNorWithTheDaysKept) {
  EXPECT_FALSE(EquityFold().Unchanging());
  EquityFold tracked;
  tracked.Track(1000, 10);
  tracked.See(0, 0);
  tracked.See(1, 10 * kPoint);
  tracked.See(2, 0);
  EXPECT_FALSE(tracked.Unchanging());
}

}  // namespace
}  // namespace tarnvex::replay
