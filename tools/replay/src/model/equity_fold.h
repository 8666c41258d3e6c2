// The equity marked to market: closed profit plus what the open orders
// would fetch at the price, after every price a replay plays. Several
// units may play one replay's orders on separate threads; their equities
// are summed as fixed-point integers, so that the total is the same bits
// whatever the orders were dealt to.
#pragma once

#include <tarnvex/replay/results.h>

#include <cstdint>
#include <optional>

namespace tarnvex::replay {

// Points in units of 2^-64: a sum of them is exact and does not depend on
// the order it is taken in. A value is truncated to that grid; NaN counts
// as 0 and a value beyond +-2^62 points as that bound.
__extension__ using WidePoints = __int128;
WidePoints ToWide(double points);
double FromWide(WidePoints wide);

// One unit's equity after one price: at is the price's place in the
// stream (its row times 4 plus its point on a bar's path).
struct EquityMark {
  double time;
  std::uint64_t at;
  WidePoints equity;
};

// Folds the equity, price after price, into its largest fall from a
// running peak that stands at 0 before the first price. A value within
// Epsilon of the peak stands at it; the fall's start is the last time the
// equity stood at that peak (the first price folded while it is 0).
class EquityFold {
 public:
  void See(double time, double equity);
  [[nodiscard]] const Drawdown& Largest() const { return largest_; }

 private:
  double peak_ = 0;
  std::optional<double> peakTime_;
  Drawdown largest_;
};

}  // namespace tarnvex::replay
