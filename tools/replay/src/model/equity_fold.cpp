#include "model/equity_fold.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarnvex::replay {

void EquityFold::NextMinute(double time, WidePoints equity) {
  if (inMinute_) {
    samples_.push_back(MarkedSample{minuteEnd_, false, FromWide(last_), FromWide(low_)});
  }
  inMinute_ = true;
  minuteEnd_ = (std::floor(time / 60) + 1) * 60;
  low_ = equity;
}

std::vector<MarkedSample> EquityFold::Curve() const {
  std::vector<MarkedSample> curve;
  curve.reserve(samples_.size() + 1);
  curve = samples_;
  if (inMinute_) {
    curve.push_back(MarkedSample{minuteEnd_, false, FromWide(last_), FromWide(low_)});
  }
  return curve;
}

Returns EquityFold::ReturnsOn(std::span<const std::int64_t> priceDays, const TimeSpan& span,
                              double periodsPerYear) const {
  Returns out;
  if (!balance_ || !span.first) {
    return out;
  }
  constexpr double kDay = 86400;
  const auto dayOf = [&](double time) {
    return static_cast<std::int64_t>(std::floor(time / kDay));
  };
  // The days of the span with prices, and those after it the orders were
  // open and moved on (a test window's orders run past it).
  std::vector<std::int64_t> days;
  for (const std::int64_t day : priceDays) {
    if (day >= dayOf(*span.first) && day <= dayOf(*span.last)) {
      days.push_back(day);
    }
  }
  for (const DayClose& close : days_) {
    days.push_back(close.day);
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  // Each day's money at its last price: the equity of the last change on
  // or before it.
  std::vector<double> returns;
  double before = *balance_;
  WidePoints equity = 0;
  std::size_t next = 0;
  for (const std::int64_t day : days) {
    while (next < days_.size() && days_[next].day <= day) {
      equity = days_[next].equity;
      ++next;
    }
    const double money = *balance_ + (FromWide(equity) * pointValue_);
    if (before < Epsilon) {
      return out;  // the account went through 0: no return is defined after
    }
    returns.push_back((money / before) - 1);
    before = money;
  }
  const auto n = static_cast<double>(returns.size());
  if (!returns.empty()) {
    double sum = 0;
    double downside = 0;
    for (const double r : returns) {
      sum += r;
      downside += std::min(r, 0.0) * std::min(r, 0.0);
    }
    const double mean = sum / n;
    const double scale = std::sqrt(periodsPerYear);
    if (returns.size() >= 2) {
      double squares = 0;
      for (const double r : returns) {
        squares += (r - mean) * (r - mean);
      }
      const double deviation = std::sqrt(squares / (n - 1));
      if (deviation >= Epsilon) {
        out.sharpe = mean / deviation * scale;
      }
    }
    const double downDeviation = std::sqrt(downside / n);
    if (downDeviation >= Epsilon) {
      out.sortino = mean / downDeviation * scale;
    }
  }
  const double years = (*span.last - *span.first) / (365.25 * kDay);
  const double growth = before / *balance_;
  if (years >= Epsilon && growth >= Epsilon) {
    // Over a short span the growth of a year may be beyond a double.
    if (const double cagr = std::pow(growth, 1 / years) - 1; std::isfinite(cagr)) {
      out.cagr = cagr;
    }
  }
  out.largestFall = largestFall_;
  if (out.cagr && largestFall_ >= Epsilon) {
    out.calmar = *out.cagr / largestFall_;
  }
  return out;
}

}  // namespace tarnvex::replay
