#include <tarnvex/replay/writers.h>

#include <string>
#include <type_traits>
#include <vector>

#include "analysis/part_format.h"
#include "util/json.h"

namespace tarnvex::replay {

void WritePart(std::ostream& out, const SweepPart& part) {
  const SweepTable& r = part.results;
  const SweepIdentity& id = part.identity;
  // Every text through JsonString, every double through PartNumber, so
  // that each reads back as it was.
  out << "{\n  \"tarnvex_replay_part\": " << kPartFormat << ",\n  \"part\": " << part.part
      << ", \"parts\": " << part.parts << ", \"digest\": " << JsonString(PartDigest(part))
      << ",\n  \"sweep\": {\"fingerprint\": " << JsonString(id.Fingerprint())
      << ", \"settings\": " << JsonString(id.settings) << ", \"axes\": " << JsonString(id.axes)
      << ", \"prices\": " << JsonString(id.prices) << ", \"orders\": " << JsonString(id.orders)
      << ", \"options\": " << JsonString(id.options) << "},\n  \"axes\": [";
  for (std::size_t a = 0; a < r.axes.size(); ++a) {
    out << (a == 0 ? "" : ", ") << "{\"name\": " << JsonString(r.axes[a].setting->name)
        << ", \"values\": [";
    for (std::size_t v = 0; v < r.axes[a].values.size(); ++v) {
      out << (v == 0 ? "" : ", ") << PartNumber(r.axes[a].values[v]);
    }
    out << "]}";
  }
  out << "],\n  \"paths\": [";
  if (!r.layout.bars) {
    out << JsonString("ticks");
  }
  for (std::size_t p = 0; p < r.layout.paths.size(); ++p) {
    out << (p == 0 ? "" : ", ") << JsonString(PathName(r.layout.paths[p]));
  }
  out << "],\n  \"ranking\": {\"by\": " << JsonString(RankByName(r.ranking.by))
      << ", \"min_orders\": " << r.ranking.minOrders
      << ", \"neighbours\": " << (r.ranking.neighbours ? "true" : "false")
      << "},\n  \"money\": {\"point_value\": "
      << (r.money.pointValue ? PartNumber(*r.money.pointValue) : "null")
      << ", \"currency\": " << JsonString(r.money.currency) << "},\n  \"grid\": " << r.grid
      << ", \"seed\": " << (r.seed ? std::to_string(*r.seed) : "null")
      << ", \"combinations\": " << r.replayed;
  if (r.kept) {
    out << ",\n  \"kept\": [";
    for (std::size_t k = 0; k < r.kept->size(); ++k) {
      out << (k == 0 ? "" : ", ") << (*r.kept)[k];
    }
    out << "]";
  }
  out << ",\n  \"fields\": [";
  const std::vector<std::string> names = PartFieldNames();
  for (std::size_t f = 0; f < names.size(); ++f) {
    out << (f == 0 ? "" : ", ") << JsonString(names[f]);
  }
  out << "],\n  \"rows\": [";
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const SweepRow& row = r.rows[i];
    out << (i == 0 ? "" : ",") << "\n    {\"combination\": " << row.combination
        << ", \"results\": [";
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      Summary summary = row.perPath[p];
      Statistics statistics = row.statistics[p];
      out << (p == 0 ? "[" : ", [");
      bool first = true;
      VisitFigures(summary, statistics, [&](const char* /*name*/, auto& value) {
        out << (first ? "" : ", ");
        first = false;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::size_t>) {
          out << value;
        } else if constexpr (std::is_same_v<Value, double>) {
          out << PartNumber(value);
        } else {
          out << (value ? PartNumber(*value) : "null");
        }
      });
      out << "]";
    }
    out << "]}";
  }
  out << "\n  ]\n}\n";
}

}  // namespace tarnvex::replay
