#include <cmath>
#include <type_traits>

#include "analysis/part_format.h"
#include "util/hash.h"
#include "util/numbers.h"

namespace tarnvex::replay {

std::vector<std::string> PartFieldNames() {
  std::vector<std::string> names;
  Summary summary;
  Statistics statistics;
  VisitFigures(summary, statistics,
               [&](const char* name, auto& /*value*/) { names.emplace_back(name); });
  return names;
}

std::string PartNumber(double value) {
  if (std::isnan(value)) {
    return "\"nan\"";
  }
  if (std::isinf(value)) {
    return value > 0 ? "\"inf\"" : "\"-inf\"";
  }
  if (value == 0 && std::signbit(value)) {
    return "-0.0";
  }
  return Exact(value);
}

std::string PartDigest(const SweepPart& part) {
  const SweepTable& r = part.results;
  const SweepIdentity& id = part.identity;
  Hash hash;
  hash.Add(std::to_string(kPartFormat))
      .Add(std::to_string(part.part))
      .Add(std::to_string(part.parts))
      .Add(id.settings)
      .Add(id.axes)
      .Add(id.prices)
      .Add(id.orders)
      .Add(id.options);
  for (const SweepAxis& axis : r.axes) {
    hash.Add(axis.setting->name).Add(std::to_string(axis.values.size()));
    for (const double value : axis.values) {
      hash.Add(PartNumber(value));
    }
  }
  hash.Add(r.layout.bars ? "bars" : "ticks");
  for (const Path path : r.layout.paths) {
    hash.Add(PathName(path));
  }
  hash.Add(RankByName(r.ranking.by))
      .Add(std::to_string(r.ranking.minOrders))
      .Add(r.ranking.neighbours ? "neighbours" : "alone")
      .Add(r.money.pointValue ? PartNumber(*r.money.pointValue) : "null")
      .Add(r.money.currency)
      .Add(std::to_string(r.grid))
      .Add(r.seed ? std::to_string(*r.seed) : "null")
      .Add(std::to_string(r.replayed))
      .Add(std::to_string(r.rows.size()));
  if (r.kept) {
    hash.Add("kept").Add(std::to_string(r.kept->size()));
    for (const std::uint64_t combination : *r.kept) {
      hash.Add(std::to_string(combination));
    }
  }
  for (const SweepRow& row : r.rows) {
    hash.Add(std::to_string(row.combination)).Add(std::to_string(row.perPath.size()));
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      Summary summary = row.perPath[p];
      Statistics statistics = p < row.statistics.size() ? row.statistics[p] : Statistics{};
      VisitFigures(summary, statistics, [&](const char* /*name*/, auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::size_t>) {
          hash.Add(std::to_string(value));
        } else if constexpr (std::is_same_v<Value, double>) {
          hash.Add(PartNumber(value));
        } else {
          hash.Add(value ? PartNumber(*value) : "null");
        }
      });
    }
  }
  return hash.Hex();
}

}  // namespace tarnvex::replay
