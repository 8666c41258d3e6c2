// The equity marked to market: closed profit plus what the open orders
// would fetch at the price, after every price a replay plays. Several
// units may play one replay's orders on separate threads; their equities
// are summed as fixed-point integers, so that the total is the same bits
// whatever the orders were dealt to.
#pragma once

#include <tarnvex/replay/results.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tarnvex::replay {

// Points in units of 2^-64: a sum of them is exact and does not depend on
// the order it is taken in. A value is truncated to that grid; NaN counts
// as 0 and a value beyond +-2^62 points as that bound.
__extension__ using WidePoints = __int128;

namespace wide {
constexpr int kFractionBits = 64;
constexpr double kBound = 4611686018427387904.0;  // 2^62

}  // namespace wide

// A change of one unit's equity at one price, in 24 bytes (a unit notes
// one at nearly every price its orders are open at): place is the price's
// place in the rows fed at once (its row there times 4 plus its point on
// a bar's path), with kClosedAt set where orders closed there; the change
// is the equity after it less the equity after the unit's mark before (0
// for a close alone), high x 2^64 + low. One beyond those 96 bits is noted
// as two at the same place, which add up: the rest below 2^95, and with
// kScaled the multiple of 2^95 in low.
struct EquityMark {
  double time;
  std::uint64_t low;
  std::int32_t high;
  std::uint32_t place;
  [[nodiscard]] WidePoints Change() const {
    if ((place & kScaled) != 0) [[unlikely]] {
      return static_cast<WidePoints>(static_cast<std::int64_t>(low)) * (WidePoints{1} << 95);
    }
    return (static_cast<WidePoints>(high) * (WidePoints{1} << 64)) + static_cast<WidePoints>(low);
  }
  [[nodiscard]] std::uint32_t Place() const { return place & ~(kClosedAt | kScaled); }
  static constexpr std::uint32_t kClosedAt = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kScaled = std::uint32_t{1} << 30;
};

// One unit's equity over a run of prices: its least and its most at any of
// them, and where it stood before the first and after the last.
struct EquitySpan {
  WidePoints least = 0;
  WidePoints most = 0;
  WidePoints from = 0;
  WidePoints to = 0;
};

// Folds the equity, at every price it changes at, into its largest fall
// from a running peak that stands at 0 before the first price. A value
// within Epsilon of the peak stands at it; the fall's start is the last
// time the equity moved to stand at that peak (the first price folded
// while it is 0).
// The fold compares the exact sums, through Epsilon on the same grid.
class EquityFold {
 public:
  // With a balance and a point value (before the first See) the fold also
  // keeps the equity of each UTC day it saw and the largest fall of the
  // money equity from its peak (the balance at first) as a fraction of it.
  void Track(double balance, double pointValue) {
    balance_ = balance;
    pointValue_ = pointValue;
  }
  void See(double time, WidePoints equity);
  // Orders closed at the price just seen (after See, if the equity moved
  // there): a sample of the curve, which leaves the drawdown alone.
  void SeeClose(double time, WidePoints equity);
  [[nodiscard]] Drawdown Largest() const;
  // The samples so far with the minute still open: see MarkedSample.
  // None unless sampled.
  [[nodiscard]] std::vector<MarkedSample> Curve() const;
  // The equities a See before until would change nothing at, (above,
  // upTo]: short of the peak by Epsilon, above a deeper fall, and with the
  // curve sampled, not below the minute's low so far (until is the
  // minute's end). A caller may leave those out if it then folds the next
  // equity, even one equal to the last folded, and with the curve settles
  // the last one left out before a price at or after until, and before
  // the curve is read. Nothing before the first See or while the days are
  // kept.
  struct Band {
    WidePoints above;
    WidePoints upTo;
    double until;
  };
  [[nodiscard]] std::optional<Band> Unchanging() const;
  // The same for the drawdown alone (until is infinite), whether sampled
  // or not.
  [[nodiscard]] std::optional<Band> DrawdownUnchanging() const;
  // Sampled: the curve's share of Sees of prices inside one minute from
  // time on, none closing, that all lay in the drawdown's band; least and
  // last are their least and their last equity.
  void SampleRun(double time, WidePoints least, WidePoints last) {
    Into(time, least);
    last_ = last;
  }
  // The equity at the last price left out inside the band: the minute's
  // last value so far (nothing else changes).
  void Settle(WidePoints equity) { last_ = equity; }
  // Keeps the curve (before the first See).
  void SampleCurve(bool sampled) { sampled_ = sampled; }
  [[nodiscard]] bool Sampled() const { return sampled_; }
  // The returns on the balance over the days with prices (sorted), the
  // days the fold saw among them, and span, the first and last price;
  // nothing unless tracked.
  [[nodiscard]] Returns ReturnsOn(std::span<const std::int64_t> priceDays, const TimeSpan& span,
                                  double periodsPerYear) const;

 private:
  // Into the minute of time, writing the minute before once it is over:
  // memory grows with the minutes and closes, not the prices. The prices
  // come in time order, so only a time past the minute's end starts
  // another (no division at every price).
  void Into(double time, WidePoints equity) {
    if (time >= minuteEnd_) [[unlikely]] {
      NextMinute(time, equity);
    }
    if (equity < low_) {
      low_ = equity;
    }
    last_ = equity;
  }
  // Out of line: once a minute, not at every price.
  void NextMinute(double time, WidePoints equity);
  // As written: doubles take 32 bytes a row where the sums would take 48.
  std::vector<MarkedSample> samples_;
  bool sampled_ = false;
  bool inMinute_ = false;
  double minuteEnd_ = -std::numeric_limits<double>::infinity();
  WidePoints low_ = 0, last_ = 0;
  struct DayClose {
    std::int64_t day;
    WidePoints equity;
  };
  std::optional<double> balance_;
  double pointValue_ = 0;
  std::vector<DayClose> days_;
  double largestFall_ = 0;
  WidePoints peak_ = 0;
  WidePoints largest_ = 0;
  bool started_ = false;
  double peakTime_ = 0;
  std::optional<double> start_, end_;
};

// By the bits, without a library call: this runs at every price an order
// is managed at. The same as truncating points x 2^64 towards zero.
constexpr WidePoints ToWide(double points) noexcept {
  if (points != points) {  // NaN
    return 0;
  }
  const double bounded = std::clamp(points, -wide::kBound, wide::kBound);
  const auto bits = std::bit_cast<std::uint64_t>(bounded);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  if (exponent == 0) {
    return 0;  // below 2^-1022: nothing on the grid
  }
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
  // points = mantissa x 2^(exponent - 1075)
  const int shift = exponent - 1075 + wide::kFractionBits;
  WidePoints wide = 0;
  if (shift >= 0) {
    wide = static_cast<WidePoints>(mantissa) << shift;
  } else if (shift > -64) {
    wide = static_cast<WidePoints>(mantissa >> -shift);
  }
  return (bits >> 63) != 0 ? -wide : wide;
}

// The whole points and the fraction apart: cheaper than a conversion of
// all 128 bits, and as deterministic (the whole points are exact below
// 2^53).
inline double FromWide(WidePoints wide) noexcept {
  const auto whole = static_cast<std::int64_t>(wide >> wide::kFractionBits);
  const auto fraction = static_cast<std::uint64_t>(wide);
  return static_cast<double>(whole) + (static_cast<double>(fraction) * 0x1p-64);
}

constexpr WidePoints kWideEpsilon = ToWide(Epsilon);

inline void EquityFold::See(double time, WidePoints equity) {
  if (sampled_) {
    Into(time, equity);
  }
  if (!started_) {
    started_ = true;
    peakTime_ = time;
  }
  if (balance_) {
    const auto day = static_cast<std::int64_t>(std::floor(time / 86400));
    if (days_.empty() || days_.back().day != day) {
      days_.push_back(DayClose{day, equity});
    } else {
      days_.back().equity = equity;
    }
  }
  if (equity - peak_ > -kWideEpsilon) {
    peak_ = std::max(peak_, equity);
    peakTime_ = time;
    return;
  }
  const WidePoints fall = peak_ - equity;
  if (balance_) {
    const double top = *balance_ + (FromWide(peak_) * pointValue_);
    const double share = FromWide(fall) * pointValue_ / top;
    if (top >= Epsilon && share - largestFall_ >= Epsilon) {
      largestFall_ = share;
    }
  }
  if (fall - largest_ >= kWideEpsilon) {
    largest_ = fall;
    start_ = peakTime_;
    end_ = time;
  }
}

inline void EquityFold::SeeClose(double time, WidePoints equity) {
  if (!sampled_) {
    return;
  }
  Into(time, equity);
  const double points = FromWide(equity);
  samples_.push_back(MarkedSample{time, true, points, points});
}

inline std::optional<EquityFold::Band> EquityFold::DrawdownUnchanging() const {
  if (!started_ || balance_) {
    return std::nullopt;
  }
  return Band{peak_ - largest_ - kWideEpsilon, peak_ - kWideEpsilon,
              std::numeric_limits<double>::infinity()};
}

inline std::optional<EquityFold::Band> EquityFold::Unchanging() const {
  std::optional<Band> band = DrawdownUnchanging();
  if (band && sampled_) {
    // The first See started a minute; one at the low leaves it as it is.
    band->above = std::max(band->above, low_ - 1);
    band->until = minuteEnd_;
  }
  return band;
}

inline Drawdown EquityFold::Largest() const { return Drawdown{FromWide(largest_), start_, end_}; }

}  // namespace tarnvex::replay
