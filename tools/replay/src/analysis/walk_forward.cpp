#include "analysis/walk_forward.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/ranking.h"
#include "analysis/statistics.h"
#include "analysis/sweep_grid.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;

// A window's replay of one combination, as a row to rank.
SweepRow WindowRow(std::uint64_t combination, const std::vector<SweepAxis>& axes,
                   const RunResult& run) {
  SweepRow row{combination, CombinationValues(axes, combination), {run.summary}, {}, 0};
  row.statistics.push_back(ComputeStatistics(run));
  row.rankKey = run.summary.totalPoints;
  return row;
}

WindowResult ResultOf(const SweepRow& row, RankBy by) {
  return WindowResult{row.perPath.front(), row.statistics.front(), RankFigure(row, by)};
}

std::optional<double> PerDay(double total, double days) {
  return days > 0 ? std::optional<double>(total / days) : std::nullopt;
}

}  // namespace

const char* SkippedReason(const FoldResult& fold) {
  return fold.trainingEmpty && fold.testEmpty ? "no prices in either window"
         : fold.trainingEmpty                 ? "no prices in the training window"
                                              : "no prices in the test window";
}

WalkForwardResult RunWalkForward(const WalkForwardRequest& request,
                                 const std::vector<PlannedFold>& folds, const Settings& base,
                                 const std::vector<SweepAxis>& axes,
                                 std::span<const std::uint64_t> combinations, Path path,
                                 std::span<const OrderRequest> orders, PriceRows& prices,
                                 ThreadPool& pool, const EngineOptions& options,
                                 const Ranking& ranking) {
  WalkForwardResult result;
  result.request = request;
  result.axes = axes;
  result.combinations.assign(combinations.begin(), combinations.end());
  result.ranking = ranking;
  const std::size_t count = combinations.size();
  // Every combination on every training and every test window, in one
  // reading of the file: fold by fold, combination by combination, the
  // training window first; a skipped fold has none.
  std::vector<ReplayRequest> requests;
  requests.reserve(folds.size() * count * 2);
  std::vector<std::size_t> firstRequest;  // of each fold
  for (const PlannedFold& planned : folds) {
    firstRequest.push_back(requests.size());
    if (planned.trainingEmpty || planned.testEmpty) {
      continue;
    }
    const Fold& fold = planned.fold;
    for (const std::uint64_t combination : combinations) {
      const Settings settings = CombinationSettings(base, axes, combination);
      requests.push_back({settings, path, ReplayWindow{fold.trainFrom, fold.trainTo, true}});
      requests.push_back({settings, path, ReplayWindow{fold.testFrom, fold.testTo, false}});
    }
  }
  std::vector<RunResult> runs = RunReplays(prices, pool, orders, requests, options);
  const auto indexOf = [&](std::uint64_t combination) {
    return static_cast<std::size_t>(
        std::lower_bound(combinations.begin(), combinations.end(), combination) -
        combinations.begin());
  };
  std::vector<OrderResult> stitched;
  std::vector<std::size_t> foldOf;
  std::vector<std::size_t> numberOf;
  TimeSpan span;
  // The fold before, skipped ones passed over, for the changes of choice.
  std::optional<std::size_t> before;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    FoldResult fold;
    fold.fold = folds[f].fold;
    fold.trainingEmpty = folds[f].trainingEmpty;
    fold.testEmpty = folds[f].testEmpty;
    if (fold.Skipped()) {
      result.folds.push_back(std::move(fold));
      continue;
    }
    SweepTable training;
    SweepTable testing;
    training.axes = testing.axes = axes;
    training.ranking = Ranking{ranking.by, ranking.minOrders, false};
    testing.ranking = Ranking{ranking.by, 0, false};
    for (std::size_t c = 0; c < count; ++c) {
      const std::size_t r = firstRequest[f] + c * 2;
      training.rows.push_back(WindowRow(combinations[c], axes, runs[r]));
      testing.rows.push_back(WindowRow(combinations[c], axes, runs[r + 1]));
    }
    const std::vector<SweepRow> tested = testing.rows;
    RankSweep(training);
    RankSweep(testing);
    if (!training.rows.empty()) {
      const std::size_t chosen = indexOf(training.rows.front().combination);
      fold.chosen = chosen;
      fold.inSample = ResultOf(training.rows.front(), ranking.by);
      fold.outOfSample = ResultOf(tested[chosen], ranking.by);
      for (std::size_t place = 0; place < testing.rows.size(); ++place) {
        if (testing.rows[place].combination == combinations[chosen]) {
          fold.outOfSampleRank = place + 1;
        }
      }
      RunResult& test = runs[firstRequest[f] + chosen * 2 + 1];
      fold.orders = std::move(test.orders);
      fold.numbers = std::move(test.numbers);
      if (test.span.first) {
        span.See(*test.span.first);
        span.See(*test.span.last);
      }
      for (std::size_t i = 0; i < fold.orders.size(); ++i) {
        stitched.push_back(fold.orders[i]);
        foldOf.push_back(f);
        numberOf.push_back(fold.numbers[i]);
      }
      // A change is counted between two folds that both chose, with no
      // fold but skipped ones between them.
      const FoldResult* last = before ? &result.folds[*before] : nullptr;
      if (last != nullptr && last->chosen && *last->chosen != chosen) {
        fold.changed = true;
        ++result.changes;
      }
      result.trainDays += (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
      result.testDays += (fold.fold.testTo - fold.fold.testFrom) / kDay;
      result.inSampleTotal += fold.inSample.summary.totalPoints;
    }
    result.folds.push_back(std::move(fold));
    before = result.folds.size() - 1;
  }
  result.stitched = ComputeStatistics(stitched, span);
  for (const EquityPoint& point : EquityCurve(stitched)) {
    result.equity.push_back(EquityRow{point.time, foldOf[point.order], numberOf[point.order],
                                      point.profit, point.cumulative, point.drawdown});
  }
  result.inSamplePerDay = PerDay(result.inSampleTotal, result.trainDays);
  result.outOfSamplePerDay = PerDay(result.stitched.total, result.testDays);
  if (result.inSamplePerDay && result.outOfSamplePerDay &&
      std::fabs(*result.inSamplePerDay) >= Epsilon) {
    result.efficiency = *result.outOfSamplePerDay / *result.inSamplePerDay;
    if (*result.efficiency == 0) {
      result.efficiency = 0.0;  // no sign for nothing at all
    }
  }
  return result;
}
}  // namespace tarnvex::replay
