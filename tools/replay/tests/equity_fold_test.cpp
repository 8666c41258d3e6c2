// The band of equities at which the fold keeps its state: a caller may
// leave those prices out, so an equity inside must change nothing, and
// one just outside must change something.
#include "model/equity_fold.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// With the curve the band also keeps above the minute's low and ends with
// the minute. Minute 0: 0, +10 (peak), -20 (down 30); minute 1: -5, +8,
// -3: the band is (-5 - 1 grid step, 10 - Epsilon] until 120. A price
// inside left out and settled gives the same curve and drawdown as one
// seen; one outside changes either.
TEST(EquityFoldBand, SampledKeepsTheMinuteLowAndEnds) {
  const auto folded = [] {
    EquityFold fold;
    fold.SampleCurve(true);
    fold.See(0, 0);
    fold.See(10, 10 * kPoint);
    fold.See(20, -20 * kPoint);
    fold.See(70, -5 * kPoint);
    fold.See(80, 8 * kPoint);
    fold.See(100, -3 * kPoint);
    return fold;
  };
  const std::optional<EquityFold::Band> band = folded().Unchanging();
  ASSERT_TRUE(band);
  EXPECT_EQ(band->above, -5 * kPoint - 1);
  EXPECT_EQ(band->upTo, 10 * kPoint - kWideEpsilon);
  EXPECT_EQ(band->until, 120);
  const auto same = [](const EquityFold& a, const EquityFold& b) {
    const std::vector<MarkedSample> x = a.Curve();
    const std::vector<MarkedSample> y = b.Curve();
    bool equal = x.size() == y.size() && !Differ(a.Largest(), b.Largest());
    for (std::size_t i = 0; equal && i < x.size(); ++i) {
      equal = x[i].time == y[i].time && x[i].close == y[i].close && x[i].equity == y[i].equity &&
              x[i].low == y[i].low;
    }
    return equal;
  };
  const struct {
    WidePoints equity;
    double time;
    bool changes;
  } cases[] = {
      {band->above + 1, 110, false},  // at the minute's low
      {-6 * kPoint, 110, true},       // below it: a new low, the drawdown as it was
      {3 * kPoint, 110, false},       // between: only the minute's last
      {band->upTo + 1, 110, true},    // at the peak: a new start
      {3 * kPoint, 120, true},        // the next minute: a row of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.equity) / 0x1p64);
    EquityFold seen = folded();
    EquityFold skipped = folded();
    seen.See(c.time, c.equity);
    skipped.Settle(c.equity);
    // A later minute writes the row of the one left out in; a deeper fall
    // tells the peak it started from.
    for (EquityFold* fold : {&seen, &skipped}) {
      fold->See(190, -25 * kPoint);
    }
    EXPECT_EQ(!same(seen, skipped), c.changes);
  }
}

}  // namespace
}  // namespace tarnvex::replay
