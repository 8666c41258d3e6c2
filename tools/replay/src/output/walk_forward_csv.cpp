/*
 * Writes a walk-forward result as a single CSV table whose first column tells four kinds of row
 * apart: fold, skipped, total and equity. Fold and skipped rows come first in fold order, then one
 * total, then the equity rows. The kinds share one heading, so each branch pads the columns it
 * does not use with commas, and a column added to the heading has to be added to each branch.
 */
#include <tarnvex/replay/writers.h>

#include <algorithm>

#include "analysis/sweep_grid.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Window times are in seconds, so a difference divided by this gives days.
constexpr double kDay = 86400;

std::string CsvName(RankBy by) {
  std::string name = RankByName(by);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

void WriteCsv(std::ostream& out, const WalkForwardResult& result) {
  // Ranked by total, the total columns already show what the choice was made by, so two columns
  // fewer are written in heading and rows alike.
  const bool figures = result.ranking.by != RankBy::Total;
  out << "kind,fold,train_from,train_to,test_from,test_to";
  for (const SweepAxis& axis : result.axes) {
    out << ',' << axis.setting->name;
  }
  out << ",in_sample_orders,in_sample_total,in_sample_per_day,out_of_sample_orders,"
         "out_of_sample_total,out_of_sample_per_day,out_of_sample_rank,out_of_sample_drawdown,"
         "choice_changed";
  if (figures) {
    out << ",in_sample_" << CsvName(result.ranking.by) << ",out_of_sample_"
        << CsvName(result.ranking.by);
  }
  out << ",time,order,profit_points,cumulative_points,drawdown_points\n";
  // One comma per axis: three axes give three empty fields.
  const std::string noAxes(result.axes.size(), ',');
  for (std::size_t f = 0; f < result.folds.size(); ++f) {
    const FoldResult& fold = result.folds[f];
    out << (fold.Skipped() ? "skipped," : "fold,") << f + 1 << ','
        << FormatIsoTime(fold.fold.trainFrom) << ',' << FormatIsoTime(fold.fold.trainTo) << ','
        << FormatIsoTime(fold.fold.testFrom) << ',' << FormatIsoTime(fold.fold.testTo);
    if (fold.Skipped()) {
      // A window without prices has no orders; the other was not replayed.
      out << noAxes << ',' << (fold.trainingEmpty ? "0" : "") << ",,,"
          << (fold.testEmpty ? "0" : "") << ",,,,," << (figures ? ",," : "") << ",,,,,\n";
      continue;
    }
    // The fold was not skipped but no combination was chosen, so its nine result fields stay
    // empty.
    if (!fold.chosen) {
      out << noAxes << ",,,,,,,,," << (figures ? ",," : "") << ",,,,,\n";
      continue;
    }
    for (const double value : CombinationValues(result.axes, result.combinations[*fold.chosen])) {
      out << ',' << Exact(value);
    }
    // With these, 30 points over a window of 10 days are written as 3 per day.
    const double trainDays = (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
    const double testDays = (fold.fold.testTo - fold.fold.testFrom) / kDay;
    out << ',' << fold.inSample.summary.orders << ',' << Exact(fold.inSample.summary.totalPoints)
        << ',' << Exact(fold.inSample.summary.totalPoints / trainDays) << ','
        << fold.outOfSample.summary.orders << ',' << Exact(fold.outOfSample.summary.totalPoints)
        << ',' << Exact(fold.outOfSample.summary.totalPoints / testDays) << ','
        << fold.outOfSampleRank << ',' << Exact(fold.outOfSample.statistics.maxDrawdown.points)
        << ',' << (fold.changed ? "yes" : "no");
    if (figures) {
      out << ',' << CsvFigure(fold.inSample.figure) << ',' << CsvFigure(fold.outOfSample.figure);
    }
    out << ",,,,,\n";
  }
  // The stitched test windows: the sums, and the number of changes.
  std::size_t inSampleOrders = 0;
  for (const FoldResult& fold : result.folds) {
    inSampleOrders += fold.chosen ? fold.inSample.summary.orders : 0;
  }
  // Here choice_changed holds the number of changes instead of yes or no, and the rank stays
  // empty.
  out << "total,,,,," << noAxes << ',' << inSampleOrders << ',' << Exact(result.inSampleTotal)
      << ',' << CsvFigure(result.inSamplePerDay) << ',' << result.stitched.orders << ','
      << Exact(result.stitched.total) << ',' << CsvFigure(result.outOfSamplePerDay) << ",,"
      << Exact(result.stitched.maxDrawdown.points) << ',' << result.changes << (figures ? ",," : "")
      << ",,,,,\n";
  // Fold and order are counted from 0 in the result and from 1 in the output.
  for (const EquityRow& row : result.equity) {
    out << "equity," << row.fold + 1 << ",,,," << noAxes << ",,,,,,,,," << (figures ? ",," : "")
        << ',' << FormatIsoTime(row.time) << ',' << row.order + 1 << ',' << Exact(row.profit) << ','
        << Exact(row.cumulative) << ',' << Exact(row.drawdown) << '\n';
  }
}
}  // namespace tarnvex::replay
