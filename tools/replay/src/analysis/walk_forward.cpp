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

// A fold's choice among every combination, from their replays on its
// training and test windows (runs[first + c * 2] and the one after).
struct Chosen {
  std::optional<std::size_t> chosen;
  std::size_t outOfSampleRank = 0;
};

Chosen ChooseAmong(std::span<const std::uint64_t> combinations, const std::vector<SweepAxis>& axes,
                   const std::vector<RunResult>& runs, std::size_t first, const Ranking& ranking) {
  SweepTable training;
  SweepTable testing;
  training.axes = testing.axes = axes;
  training.ranking = Ranking{ranking.by, ranking.minOrders, false};
  testing.ranking = Ranking{ranking.by, 0, false};
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    training.rows.push_back(WindowRow(combinations[c], axes, runs[first + c * 2]));
    testing.rows.push_back(WindowRow(combinations[c], axes, runs[first + c * 2 + 1]));
  }
  RankSweep(training);
  RankSweep(testing);
  Chosen result;
  if (training.rows.empty()) {
    return result;
  }
  const std::uint64_t best = training.rows.front().combination;
  result.chosen = static_cast<std::size_t>(
      std::lower_bound(combinations.begin(), combinations.end(), best) - combinations.begin());
  for (std::size_t place = 0; place < testing.rows.size(); ++place) {
    if (testing.rows[place].combination == best) {
      result.outOfSampleRank = place + 1;
    }
  }
  return result;
}

// Every combination on both windows of each fold worked, fold by fold,
// the training window first; a skipped fold has none. firstRequest: of
// each fold.
std::vector<ReplayRequest> EveryCombination(const std::vector<PlannedFold>& folds,
                                            const Settings& base,
                                            const std::vector<SweepAxis>& axes,
                                            std::span<const std::uint64_t> combinations, Path path,
                                            const std::vector<bool>& worked,
                                            std::vector<std::size_t>& firstRequest) {
  std::vector<ReplayRequest> requests;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const PlannedFold& planned = folds[f];
    firstRequest.push_back(requests.size());
    if (planned.trainingEmpty || planned.testEmpty || !worked[f]) {
      continue;
    }
    const Fold& fold = planned.fold;
    for (const std::uint64_t combination : combinations) {
      const Settings settings = CombinationSettings(base, axes, combination);
      requests.push_back({settings, path, ReplayWindow{fold.trainFrom, fold.trainTo, true}});
      requests.push_back({settings, path, ReplayWindow{fold.testFrom, fold.testTo, false}});
    }
  }
  return requests;
}

// Unset when no days were counted, as when all folds were skipped, instead of dividing by zero.
std::optional<double> PerDay(double total, double days) {
  return days > 0 ? std::optional<double>(total / days) : std::nullopt;
}

}  // namespace

// Meant for a skipped fold: one with prices in both windows would fall through to the last text.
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
                                 const Ranking& ranking, const std::vector<FoldChoice>* choices) {
  WalkForwardResult result;
  result.request = request;
  result.axes = axes;
  result.combinations.assign(combinations.begin(), combinations.end());
  result.ranking = ranking;
  // Every combination on every training and every test window, in one
  // reading of the file; with the folds' choices given, each fold's chosen
  // one alone on its two windows.
  std::vector<std::size_t> firstRequest;  // of each fold
  std::vector<ReplayRequest> requests;
  if (choices == nullptr) {
    requests = EveryCombination(folds, base, axes, combinations, path,
                                std::vector<bool>(folds.size(), true), firstRequest);
  } else {
    for (std::size_t f = 0; f < folds.size(); ++f) {
      firstRequest.push_back(requests.size());
      const std::optional<std::size_t>& chosen = (*choices)[f].chosen;
      if (folds[f].trainingEmpty || folds[f].testEmpty || !chosen) {
        continue;
      }
      const Fold& fold = folds[f].fold;
      const Settings settings = CombinationSettings(base, axes, combinations[*chosen]);
      requests.push_back({settings, path, ReplayWindow{fold.trainFrom, fold.trainTo, true}});
      requests.push_back({settings, path, ReplayWindow{fold.testFrom, fold.testTo, false}});
    }
  }
  std::vector<RunResult> runs = RunReplays(prices, pool, orders, requests, options);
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
    const Chosen choice = choices == nullptr
                              ? ChooseAmong(combinations, axes, runs, firstRequest[f], ranking)
                              : Chosen{(*choices)[f].chosen, (*choices)[f].outOfSampleRank};
    if (choice.chosen) {
      const std::size_t chosen = *choice.chosen;
      // The chosen one's replays: among every combination's, or alone.
      const std::size_t r = firstRequest[f] + (choices == nullptr ? chosen * 2 : 0);
      fold.chosen = chosen;
      fold.inSample = ResultOf(WindowRow(combinations[chosen], axes, runs[r]), ranking.by);
      fold.outOfSample = ResultOf(WindowRow(combinations[chosen], axes, runs[r + 1]), ranking.by);
      fold.outOfSampleRank = choice.outOfSampleRank;
      RunResult& test = runs[r + 1];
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

bool HasStitchedWindows(const WalkForwardResult& result) {
  return std::any_of(result.folds.begin(), result.folds.end(),
                     [](const FoldResult& fold) { return fold.chosen.has_value(); });
}

void StitchEquity(WalkForwardResult& result, const Settings& base, Path path,
                  std::span<const OrderRequest> orders, PriceRows& prices, ThreadPool& pool,
                  const EngineOptions& options) {
  std::vector<ReplayRequest> requests;
  for (const FoldResult& fold : result.folds) {
    if (fold.chosen) {
      const Fold& windows = fold.fold;
      requests.push_back({CombinationSettings(base, result.axes, result.combinations[*fold.chosen]),
                          path, ReplayWindow{windows.testFrom, windows.testTo, false}});
    }
  }
  const SummedEquity summed = RunSummed(prices, pool, orders, requests, options);
  result.stitched.maxDrawdownMtm = summed.drawdown;
  result.stitched.returns = summed.returns;
}

std::vector<FoldChoice> ChooseFolds(const std::vector<PlannedFold>& folds, const Settings& base,
                                    const std::vector<SweepAxis>& axes,
                                    std::span<const std::uint64_t> combinations, Path path,
                                    std::span<const OrderRequest> orders, PriceRows& prices,
                                    ThreadPool& pool, const EngineOptions& options,
                                    const Ranking& ranking, std::size_t part, std::size_t parts) {
  std::vector<bool> worked(folds.size());
  for (std::size_t f = part - 1; f < folds.size(); f += parts) {
    worked[f] = true;
  }
  std::vector<std::size_t> firstRequest;
  const std::vector<ReplayRequest> requests =
      EveryCombination(folds, base, axes, combinations, path, worked, firstRequest);
  const std::vector<RunResult> runs = RunReplays(prices, pool, orders, requests, options);
  std::vector<FoldChoice> choices(folds.size());
  for (std::size_t f = 0; f < folds.size(); ++f) {
    if (!worked[f]) {
      continue;
    }
    choices[f].worked = true;
    if (folds[f].trainingEmpty || folds[f].testEmpty) {
      continue;
    }
    const Chosen chosen = ChooseAmong(combinations, axes, runs, firstRequest[f], ranking);
    choices[f].chosen = chosen.chosen;
    choices[f].outOfSampleRank = chosen.outOfSampleRank;
  }
  return choices;
}
}  // namespace tarnvex::replay
