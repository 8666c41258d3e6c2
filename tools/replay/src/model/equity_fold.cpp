#include "model/equity_fold.h"

#include <algorithm>
#include <cmath>

namespace tarnvex::replay {
namespace {

constexpr int kFractionBits = 64;
constexpr double kBound = 4611686018427387904.0;  // 2^62

}  // namespace

WidePoints ToWide(double points) {
  if (std::isnan(points)) {
    return 0;
  }
  const double bounded = std::clamp(points, -kBound, kBound);
  return static_cast<WidePoints>(std::ldexp(bounded, kFractionBits));
}

double FromWide(WidePoints wide) { return std::ldexp(static_cast<double>(wide), -kFractionBits); }

void EquityFold::See(double time, double equity) {
  if (!peakTime_) {
    peakTime_ = time;
  }
  if (equity - peak_ > -Epsilon) {
    peak_ = std::max(peak_, equity);
    peakTime_ = time;
    return;
  }
  const double fall = peak_ - equity;
  if (fall - largest_.points >= Epsilon) {
    largest_ = Drawdown{fall, peakTime_, time};
  }
}

}  // namespace tarnvex::replay
