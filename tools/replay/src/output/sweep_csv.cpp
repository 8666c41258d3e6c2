/*
 * Writes the table of a parameter sweep as CSV, one row per combination of settings. The heading
 * is built first from the axes, the paths and the options of the table, and the rows then repeat
 * the same sequence and conditions. Nothing checks that the two agree, so any change to a column
 * must be made in both halves.
 */
#include <tarnvex/replay/writers.h>

#include "analysis/ranking.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// The statistics' columns of the CSV, after the columns of the totals.
const char* const kStatisticsColumns[] = {"win_rate",
                                          "profit_factor",
                                          "expectancy",
                                          "average_win",
                                          "average_loss",
                                          "largest_win",
                                          "max_drawdown",
                                          "max_drawdown_start",
                                          "max_drawdown_end",
                                          "longest_losing_run",
                                          "recovery_factor",
                                          "exposure",
                                          "longest_in_trade_seconds",
                                          "refusals",
                                          "commission"};

// A missing time becomes an empty cell, which keeps the later columns in place.
std::string CsvTime(const std::optional<double>& time) {
  return time ? FormatIsoTime(*time) : std::string();
}

}  // namespace

// Expects rows already in ranked order, each with one value per axis and one summary and one set
// of statistics per path, in the layout's order.
void WriteCsv(std::ostream& out, const SweepTable& table) {
  const std::vector<SweepAxis>& axes = table.axes;
  const SweepLayout& layout = table.layout;
  const std::vector<SweepRow>& rows = table.rows;
  const MoneyUnit& money = table.money;
  out << "rank";
  for (const SweepAxis& axis : axes) {
    out << ',' << axis.setting->name;
  }
  const bool bars = layout.bars;
  const std::size_t paths = layout.Runs();
  for (std::size_t p = 0; p < paths; ++p) {
    // With bars, the path's name sets its columns apart: a path named p1 gives p1_total_points.
    // Otherwise the names stay bare and the list of paths is not read.
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    out << ',' << prefix << "total_points," << prefix << "orders," << prefix << "wins," << prefix
        << "losses," << prefix << "largest_loss";
  }
  // Comparing paths makes sense only with two or more; the rows test the same condition.
  if (paths > 1) {
    out << ",lowest_total,highest_total,spread,sign_changes";
  }
  // The statistics follow, path by path, so that the columns before them
  // stay where they were.
  for (std::size_t p = 0; p < paths; ++p) {
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    for (const char* column : kStatisticsColumns) {
      out << ',' << prefix << column;
    }
    if (money.pointValue) {
      out << ',' << prefix << "total_money," << prefix << "max_drawdown_money";
    }
  }
  if (table.ranking.neighbours) {
    out << ",neighbours,neighbours_worst,neighbours_median";
  }
  out << '\n';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    // The rank is simply the position from 1, so rows that tie still get different numbers.
    out << r + 1;
    for (double value : row.values) {
      out << ',' << Exact(value);
    }
    for (const Summary& s : row.perPath) {
      out << ',' << Exact(s.totalPoints) << ',' << s.orders << ',' << s.wins << ',' << s.losses
          << ',' << Exact(s.largestLoss);
    }
    if (paths > 1) {
      // The spread is highest less lowest: totals of 30 and -12.5 give 42.5.
      out << ',' << Exact(Lowest(row)) << ',' << Exact(Highest(row)) << ','
          << Exact(Highest(row) - Lowest(row)) << ',' << (SignChanges(row) ? "yes" : "no");
    }
    for (const Statistics& s : row.statistics) {
      // These 15 fields must follow the order of kStatisticsColumns exactly, as only their
      // position links a figure to its name.
      out << ',' << CsvFigure(s.winRate) << ',' << CsvFigure(s.profitFactor) << ','
          << CsvFigure(s.expectancy) << ',' << CsvFigure(s.averageWin) << ','
          << CsvFigure(s.averageLoss) << ',' << CsvFigure(s.largestWin) << ','
          << Exact(s.maxDrawdown.points) << ',' << CsvTime(s.maxDrawdown.start) << ','
          << CsvTime(s.maxDrawdown.end) << ',' << s.longestLosingRun << ','
          << CsvFigure(s.recoveryFactor) << ',' << CsvFigure(s.exposure) << ','
          << CsvFigure(s.longestInTrade) << ',' << s.refusals << ',' << Exact(s.commission);
      if (money.pointValue) {
        out << ',' << Exact(*Money(s.total, money)) << ','
            << Exact(*Money(s.maxDrawdown.points, money));
      }
    }
    // The heading tests this same option. The count is written directly, while the worst and
    // median go through CsvFigure.
    if (table.ranking.neighbours) {
      out << ',' << row.neighbours.count << ',' << CsvFigure(row.neighbours.worst) << ','
          << CsvFigure(row.neighbours.median);
    }
    out << '\n';
  }
}
}  // namespace tarnvex::replay
