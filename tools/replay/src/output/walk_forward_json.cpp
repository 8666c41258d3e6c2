/*
 * Writes a walk-forward result as one JSON object in three parts: the request, the folds, and the
 * stitched out-of-sample result with its equity rows. The fold loop leans on SettingsJson and
 * WindowJson for the nested objects, while StatisticsJson supplies bare members that are spliced
 * into an object already open. The figures come ready in the result, apart from a fold's per-day
 * rates, which are worked out here.
 */
#include <tarnvex/replay/writers.h>

#include "analysis/sweep_grid.h"
#include "analysis/walk_forward.h"
#include "output/replay_json.h"
#include "util/json.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;

std::string JsonTimeText(double time) { return "\"" + FormatIsoTime(time) + "\""; }

// Turns a fold's choice into an object keyed by setting name, such as {"a": 1, "b": 2} for two
// axes. Without a choice it gives null, and that test has to come first because chosen is then
// dereferenced as an index into combinations.
std::string SettingsJson(const WalkForwardResult& result, const FoldResult& fold) {
  if (!fold.chosen) {
    return "null";
  }
  const std::vector<double> values =
      CombinationValues(result.axes, result.combinations[*fold.chosen]);
  std::string out = "{";
  for (std::size_t a = 0; a < result.axes.size(); ++a) {
    out += (a == 0 ? "\"" : ", \"") + std::string(result.axes[a].setting->name) +
           "\": " + Exact(values[a]);
  }
  return out + "}";
}

// StatisticsJson adds its members without braces, so the comma before it and the closing brace
// after it belong here.
std::string WindowJson(const WindowResult& w, const MoneyUnit& money) {
  return "{\"orders\": " + std::to_string(w.summary.orders) +
         ", \"total_points\": " + Exact(w.summary.totalPoints) +
         ", \"figure\": " + JsonFigure(w.figure) + ", " + StatisticsJson(w.statistics, money) + "}";
}

}  // namespace

void WriteJson(std::ostream& out, const WalkForwardResult& result) {
  out << "{\n  \"walk_forward\": {\"train\": \"" << result.request.train.text << R"(", "test": ")"
      << result.request.test.text << R"(", "step": ")" << result.request.step.text
      << R"(", "anchored": )" << (result.request.anchored ? "true" : "false")
      << R"(, "ranked_by": ")" << RankByName(result.ranking.by) << R"(", "min_orders": )"
      << result.ranking.minOrders << ", \"combinations\": " << result.combinations.size()
      << "},\n  \"folds\": [";
  for (std::size_t f = 0; f < result.folds.size(); ++f) {
    const FoldResult& fold = result.folds[f];
    out << (f == 0 ? "" : ",") << "\n    {\"fold\": " << f + 1
        << ", \"train_from\": " << JsonTimeText(fold.fold.trainFrom)
        << ", \"train_to\": " << JsonTimeText(fold.fold.trainTo)
        << ", \"test_from\": " << JsonTimeText(fold.fold.testFrom)
        << ", \"test_to\": " << JsonTimeText(fold.fold.testTo)
        << ", \"settings\": " << SettingsJson(result, fold);
    // Three outcomes can be told apart: a skipped fold has a reason, a fold with a choice has both
    // windows, and one that is neither has null settings and no more members.
    if (fold.Skipped()) {
      out << R"(, "skipped": ")" << SkippedReason(fold) << "\"";
    }
    if (fold.chosen) {
      // The window in days: 2592000 seconds are 30, and 45 points over them give 1.5 a day.
      const double trainDays = (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
      const double testDays = (fold.fold.testTo - fold.fold.testFrom) / kDay;
      out << ",\n     \"in_sample\": " << WindowJson(fold.inSample, result.context.money)
          << ",\n     \"out_of_sample\": " << WindowJson(fold.outOfSample, result.context.money)
          << ",\n     \"out_of_sample_rank\": " << fold.outOfSampleRank
          << ", \"in_sample_per_day\": " << Exact(fold.inSample.summary.totalPoints / trainDays)
          << ", \"out_of_sample_per_day\": "
          << Exact(fold.outOfSample.summary.totalPoints / testDays)
          << ", \"choice_changed\": " << (fold.changed ? "true" : "false");
    }
    out << "}";
  }
  // This object covers the folds together. Besides the stitched figures it carries the in-sample
  // total and the days of both kinds, next to the per-day rates.
  out << "\n  ],\n  \"out_of_sample\": {\"orders\": " << result.stitched.orders
      << ", \"total_points\": " << Exact(result.stitched.total) << ", "
      << StatisticsJson(result.stitched, result.context.money)
      << ",\n    \"in_sample_total_points\": " << Exact(result.inSampleTotal)
      << ", \"training_days\": " << Exact(result.trainDays)
      << ", \"test_days\": " << Exact(result.testDays)
      << ", \"in_sample_per_day\": " << JsonFigure(result.inSamplePerDay)
      << ", \"out_of_sample_per_day\": " << JsonFigure(result.outOfSamplePerDay)
      << ", \"efficiency\": " << JsonFigure(result.efficiency)
      << ", \"choice_changes\": " << result.changes << ",\n    \"equity\": [";
  for (std::size_t e = 0; e < result.equity.size(); ++e) {
    const EquityRow& row = result.equity[e];
    out << (e == 0 ? "" : ",") << "\n      {\"time\": " << JsonTimeText(row.time)
        << ", \"fold\": " << row.fold + 1 << ", \"order\": " << row.order + 1
        << ", \"profit_points\": " << Exact(row.profit)
        << ", \"cumulative_points\": " << Exact(row.cumulative)
        << ", \"drawdown_points\": " << Exact(row.drawdown) << "}";
  }
  out << "\n    ]}\n}\n";
}
}  // namespace tarnvex::replay
