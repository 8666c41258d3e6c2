#include "analysis/sweep.h"

#include "analysis/ranking.h"
#include "analysis/statistics.h"
#include "analysis/sweep_grid.h"
#include "engine/engine.h"

namespace tarnvex::replay {

std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const std::uint64_t> combinations,
                               std::span<const OrderRequest> orders, PriceRows& prices,
                               ThreadPool& pool, const SweepLayout& layout,
                               const EngineOptions& options) {
  std::vector<SweepRow> rows(combinations.size());
  const std::size_t paths = layout.Runs();
  // Each combination is one replay per path; the engine runs them all over
  // one reading of the file.
  std::vector<ReplayRequest> requests;
  requests.reserve(combinations.size() * paths);
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    SweepRow& row = rows[c];
    row.combination = combinations[c];
    row.values = CombinationValues(axes, combinations[c]);
    Settings settings = base;
    for (std::size_t a = 0; a < axes.size(); ++a) {
      ApplySetting(settings, *axes[a].setting, row.values[a]);
    }
    for (std::size_t p = 0; p < paths; ++p) {
      requests.push_back(ReplayRequest{settings, layout.bars ? layout.paths[p] : Path::Ohlc});
    }
  }
  const std::vector<RunResult> runs = RunReplays(prices, pool, orders, requests, options);
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    SweepRow& row = rows[c];
    for (std::size_t p = 0; p < paths; ++p) {
      const RunResult& run = runs[c * paths + p];
      row.perPath.push_back(run.summary);
      row.statistics.push_back(ComputeStatistics(run));
    }
    row.rankKey = Lowest(row);
  }
  return rows;
}
}  // namespace tarnvex::replay
