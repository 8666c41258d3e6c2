#include <tarnvex/replay/writers.h>

#include "analysis/ranking.h"
#include "output/replay_json.h"
#include "util/json.h"
#include "util/numbers.h"

namespace tarnvex::replay {

void WriteJson(std::ostream& out, const SweepTable& table) {
  const std::vector<SweepAxis>& axes = table.axes;
  const SweepLayout& layout = table.layout;
  const std::vector<SweepRow>& rows = table.rows;
  const MoneyUnit& money = table.money;
  const bool bars = layout.bars;
  out << "{\n  \"combinations\": " << rows.size();
  // What a choice changed; left out when nothing was chosen, as before
  // there was a choice.
  if (table.ranking.by != RankBy::Total) {
    out << ",\n  \"ranked_by\": \"" << RankByName(table.ranking.by) << "\"";
  }
  if (table.ranking.minOrders > 0) {
    out << ",\n  \"min_orders\": " << table.ranking.minOrders
        << ", \"left_out\": " << table.leftOut;
  }
  if (table.seed) {
    out << ",\n  \"search\": {\"grid\": " << table.grid << ", \"drawn\": " << table.replayed
        << ", \"seed\": " << *table.seed << "}";
  }
  out << ",\n  \"rows\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    out << (r == 0 ? "" : ",") << "\n    {\"rank\": " << r + 1 << ", \"settings\": {";
    for (std::size_t a = 0; a < axes.size(); ++a) {
      out << (a == 0 ? "" : ", ") << "\"" << axes[a].setting->name
          << "\": " << Exact(row.values[a]);
    }
    out << "}, \"results\": [";
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      const Summary& s = row.perPath[p];
      out << (p == 0 ? "" : ", ") << R"({"path": ")" << (bars ? PathName(layout.paths[p]) : "ticks")
          << '"';
      for (const Figure* figure : SweepTotals()) {
        out << ", \"" << figure->name
            << "\": " << JsonFigure(figure->unit, FigureValue(*figure, s, {}, money));
      }
      out << ", " << StatisticsJson(row.statistics[p], money) << "}";
    }
    out << "]";
    if (row.perPath.size() > 1) {
      out << ", \"spread\": " << Exact(Highest(row) - Lowest(row))
          << ", \"sign_changes\": " << (SignChanges(row) ? "true" : "false");
    }
    if (table.ranking.neighbours) {
      out << R"(, "neighbours": {"count": )" << row.neighbours.count
          << ", \"worst\": " << JsonFigure(row.neighbours.worst)
          << ", \"median\": " << JsonFigure(row.neighbours.median) << "}";
    }
    out << "}";
  }
  out << "\n  ]\n}\n";
}

}  // namespace tarnvex::replay
