#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/writers.h>

#include "analysis/ranking.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// A figure as its unit writes it: a count as a whole number, a time in ISO
// 8601, unset as nothing.
std::string CsvValue(FigureUnit unit, const std::optional<double>& value) {
  if (!value) {
    return {};
  }
  if (unit == FigureUnit::Time) {
    return FormatIsoTime(*value);
  }
  if (unit == FigureUnit::Count) {
    return std::to_string(static_cast<std::uint64_t>(*value));
  }
  return Exact(*value);
}

// The statistics' columns, after the totals.
bool InStatistics(const Figure& figure, const MoneyUnit& money) {
  return (figure.shown & kShownInSweepCsv) != 0 &&
         (figure.unit != FigureUnit::Money || money.pointValue);
}

}  // namespace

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
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    for (const Figure* figure : SweepTotals()) {
      out << ',' << prefix << figure->name;
    }
  }
  if (paths > 1) {
    out << ",lowest_total,highest_total,spread,sign_changes";
  }
  // The statistics follow, path by path, so that the columns before them
  // stay where they were.
  for (std::size_t p = 0; p < paths; ++p) {
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    for (const Figure& figure : Figures()) {
      if (InStatistics(figure, money)) {
        out << ',' << prefix << figure.name;
      }
    }
  }
  if (table.ranking.neighbours) {
    out << ",neighbours,neighbours_worst,neighbours_median";
  }
  out << '\n';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    out << r + 1;
    for (double value : row.values) {
      out << ',' << Exact(value);
    }
    for (const Summary& summary : row.perPath) {
      for (const Figure* figure : SweepTotals()) {
        out << ',' << CsvValue(figure->unit, FigureValue(*figure, summary, {}, money));
      }
    }
    if (paths > 1) {
      out << ',' << Exact(Lowest(row)) << ',' << Exact(Highest(row)) << ','
          << Exact(Highest(row) - Lowest(row)) << ',' << (SignChanges(row) ? "yes" : "no");
    }
    for (std::size_t p = 0; p < row.statistics.size(); ++p) {
      for (const Figure& figure : Figures()) {
        if (InStatistics(figure, money)) {
          out << ','
              << CsvValue(figure.unit,
                          FigureValue(figure, row.perPath[p], row.statistics[p], money));
        }
      }
    }
    if (table.ranking.neighbours) {
      out << ',' << row.neighbours.count << ',' << CsvFigure(row.neighbours.worst) << ','
          << CsvFigure(row.neighbours.median);
    }
    out << '\n';
  }
}
}  // namespace tarnvex::replay
