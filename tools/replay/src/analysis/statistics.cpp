#include "analysis/statistics.h"

#include <date/date.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "util/numbers.h"

namespace tarnvex::replay {
namespace {

bool IsWin(double profit) { return profit >= Epsilon; }
bool IsLoss(double profit) { return profit <= -Epsilon; }

// The running peak of an equity curve that starts at 0. A sum within
// Epsilon of the peak stands at the peak; one further below is that far
// down.
class Peak {
 public:
  // The drawdown after the curve moves to sum.
  double Add(double sum) {
    if (sum - peak_ > -Epsilon) {
      // Sums of 10, 4 and 12 give drawdowns of 0, 6 and 0. The maximum keeps a sum just under the
      // peak from lowering it, or many tiny losses could drag the peak down unseen.
      peak_ = std::max(peak_, sum);
      return 0;
    }
    return peak_ - sum;
  }

 private:
  // Starting at 0 makes a first loss of 5 a drawdown of 5.
  double peak_ = 0;
};

constexpr double kDay = 86400;

double PeriodStart(double time, Period period) {
  // Times are seconds since 1970. The floor puts earlier ones in the right day: -1 falls in day
  // -1, where a plain cast would give day 0.
  const date::sys_days day{date::days{static_cast<int>(std::floor(time / kDay))}};
  date::sys_days start = day;
  switch (period) {
    case Period::Day:
      break;
    case Period::Week:
      // The difference of two weekdays runs from 0 to 6, so a Sunday goes back six days to its
      // Monday.
      start = day - (date::weekday{day} - date::Monday);
      break;
    case Period::Month: {
      const date::year_month_day ymd{day};
      start = date::sys_days{ymd.year() / ymd.month() / 1};
      break;
    }
  }
  return static_cast<double>(start.time_since_epoch().count()) * kDay;
}

}  // namespace

std::vector<EquityPoint> EquityCurve(std::span<const OrderResult> orders) {
  std::vector<std::size_t> closed;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (orders[i].opened) {
      closed.push_back(i);
    }
  }
  // Orders that close at the same time keep their given order; the drawdown depends on the
  // sequence, so it must not vary.
  std::stable_sort(closed.begin(), closed.end(), [&](std::size_t a, std::size_t b) {
    return orders[a].closeTime < orders[b].closeTime;
  });
  std::vector<EquityPoint> curve;
  curve.reserve(closed.size());
  double sum = 0;
  Peak peak;
  for (const std::size_t i : closed) {
    sum += orders[i].profit;
    // The point keeps the order's index in the span given, not its place in the curve.
    curve.push_back(EquityPoint{orders[i].closeTime, i, orders[i].profit, sum, peak.Add(sum)});
  }
  return curve;
}

Statistics ComputeStatistics(const RunResult& run) {
  Statistics s = ComputeStatistics(run.orders, run.span);
  s.maxDrawdownMtm = run.markedDrawdown;
  s.returns = run.returns;
  return s;
}

Statistics ComputeStatistics(std::span<const OrderResult> orders, const TimeSpan& span) {
  Statistics s;
  double lossSum = 0;
  std::optional<double> firstOpen;
  std::vector<std::pair<double, double>> inTrade;  // opening and closing times
  for (const OrderResult& order : orders) {
    if (!order.opened) {
      continue;
    }
    ++s.orders;
    s.total += order.profit;
    s.commission += order.commission;
    s.refusals += order.refusals;
    if (IsWin(order.profit)) {
      ++s.wins;
      s.grossProfit += order.profit;
      s.largestWin = std::max(s.largestWin.value_or(order.profit), order.profit);
    } else if (IsLoss(order.profit)) {
      ++s.losses;
      lossSum += order.profit;
      s.largestLoss = std::min(s.largestLoss.value_or(order.profit), order.profit);
    } else {
      ++s.flat;
    }
    const double duration = order.closeTime - order.openTime;
    s.longestInTrade = std::max(s.longestInTrade.value_or(duration), duration);
    firstOpen = std::min(firstOpen.value_or(order.openTime), order.openTime);
    inTrade.emplace_back(order.openTime, order.closeTime);
  }
  s.grossLoss = -lossSum;
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  if (s.orders > 0) {
    const auto orderCount = static_cast<double>(s.orders);
    s.winRate = static_cast<double>(s.wins) / orderCount;
    s.expectancy = s.total / orderCount;
  }
  if (s.orders > 1) {
    // The sample deviation (n - 1), as the figure is usually quoted; a
    // second pass over the orders, not the prices, keeps it exact.
    const auto orderCount = static_cast<double>(s.orders);
    const double mean = s.total / orderCount;
    double squares = 0;
    for (const OrderResult& order : orders) {
      if (order.opened) {
        const double d = order.profit - mean;
        squares += d * d;
      }
    }
    const double deviation = std::sqrt(squares / (orderCount - 1));
    if (deviation >= Epsilon) {
      s.sqn = std::sqrt(orderCount) * mean / deviation;
    }
  }
  if (s.wins > 0) {
    s.averageWin = s.grossProfit / static_cast<double>(s.wins);
  }
  if (s.losses > 0) {
    s.averageLoss = lossSum / static_cast<double>(s.losses);
    s.profitFactor = s.grossProfit / s.grossLoss;
  } else if (s.wins > 0) {
    s.profitFactor = kInfinite;
  }

  // The drawdown and the runs of losses follow the orders as they closed.
  const std::vector<EquityPoint> curve = EquityCurve(orders);
  std::optional<double> peakTime = firstOpen;
  std::size_t run = 0;
  for (const EquityPoint& point : curve) {
    if (point.drawdown == 0) {
      peakTime = point.time;
    } else if (point.drawdown - s.maxDrawdown.points >= Epsilon) {
      s.maxDrawdown = Drawdown{point.drawdown, peakTime, point.time};
    }
    run = IsLoss(point.profit) ? run + 1 : 0;
    s.longestLosingRun = std::max(s.longestLosingRun, run);
  }
  if (s.maxDrawdown.end) {
    s.recoveryFactor = s.total / s.maxDrawdown.points;
  } else if (IsWin(s.total)) {
    s.recoveryFactor = kInfinite;
  }

  // Exposure: the time covered by at least one open order, overlaps
  // counted once, over the data's time.
  if (span.first && span.last && *span.last - *span.first >= Epsilon) {
    std::sort(inTrade.begin(), inTrade.end());
    double covered = 0;
    std::optional<std::pair<double, double>> stretch;
    for (const auto& [open, close] : inTrade) {
      if (stretch && open <= stretch->second) {
        stretch->second = std::max(stretch->second, close);
        continue;
      }
      if (stretch) {
        covered += stretch->second - stretch->first;
      }
      stretch = std::make_pair(open, close);
    }
    if (stretch) {
      covered += stretch->second - stretch->first;
    }
    s.exposure = covered / (*span.last - *span.first);
  }

  for (const CloseReason reason : kCloseReasons) {
    ReasonRow row{reason};
    for (const OrderResult& order : orders) {
      if (order.opened && order.reason == reason) {
        ++row.orders;
        row.total += order.profit;
      }
    }
    if (row.orders > 0) {
      row.average = row.total / static_cast<double>(row.orders);
    }
    s.byReason.push_back(row);
  }
  return s;
}

std::vector<PeriodRow> Breakdown(const std::vector<EquityPoint>& curve, Period period) {
  std::vector<PeriodRow> rows;
  Peak peak;
  for (const EquityPoint& point : curve) {
    const double start = PeriodStart(point.time, period);
    // The curve must be in closing order, since only the last row is compared. A period in which
    // nothing closed gets no row.
    if (rows.empty() || rows.back().start != start) {
      rows.push_back(PeriodRow{start});
      // Each period starts again from 0, so its drawdown ignores any peak of the period before.
      peak = Peak();
    }
    PeriodRow& row = rows.back();
    ++row.orders;
    if (IsWin(point.profit)) {
      ++row.wins;
    }
    row.total += point.profit;
    row.drawdown = std::max(row.drawdown, peak.Add(row.total));
  }
  return rows;
}

void CheckFiguresFit(const Statistics& statistics, const BrokerRules& broker,
                     const MoneyUnit& money) {
  const Statistics& s = statistics;
  const double figures[] = {s.grossProfit, s.grossLoss, s.maxDrawdown.points, s.total,
                            s.maxDrawdownMtm ? s.maxDrawdownMtm->points : 0.0};
  // The equity marked to market is summed in fixed point up to 2^62 points
  // an order: past that its sums would wrap.
  constexpr double kLargestSum = 4611686018427387904.0;  // 2^62
  if (!std::all_of(std::begin(figures), std::end(figures),
                   [](double figure) { return std::abs(figure) < kLargestSum; })) {
    std::string given;
    for (const auto& [value, option] :
         {std::pair{broker.slippage, "slippage"}, std::pair{broker.commission, "commission"}}) {
      if (value > 0) {
        given += (given.empty() ? "" : " and ") + UsageError::Mark(option, Exact(value));
      }
    }
    throw UsageError(
        (given.empty() ? std::string("the prices") : given) + ": the results' points " +
        (std::isfinite(s.total) ? "are too large to add up exactly" : "overflow a double") +
        " (a total of " + Exact(s.total) + "); give " +
        (given.empty() ? "prices nearer each other or a larger PointSize"
                       : "a smaller slippage or commission"));
  }
  const double largest = std::max({s.grossProfit, s.grossLoss, s.maxDrawdown.points});
  if (money.pointValue && !std::isfinite(largest * *money.pointValue)) {
    throw UsageError("point-value", Exact(*money.pointValue),
                     UsageError::Mark("point-value", Exact(*money.pointValue)) +
                         ": the results in money overflow a double (" + Exact(largest) +
                         " points times it); give a smaller point value");
  }
}

std::optional<double> Money(double points, const MoneyUnit& unit) {
  // Without a point value there is no amount, which is not the same as an amount of 0.
  if (!unit.pointValue) {
    return std::nullopt;
  }
  return points * *unit.pointValue;
}

}  // namespace tarnvex::replay
