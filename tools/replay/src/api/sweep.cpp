// A sweep: every chosen combination of the swept settings replayed over one
// reading of the prices, ranked; or one part of it, for merging.
#include "analysis/sweep.h"

#include <tarnvex/replay/replay.h>

#include "analysis/parts.h"
#include "analysis/ranking.h"
#include "analysis/statistics.h"
#include "analysis/sweep_grid.h"
#include "api/opened_prices.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// The sweep before its rows: its shape, and the combinations it replays.
struct PlannedSweep {
  // Has no rows until RunRows delivers them.
  SweepTable table;
  std::vector<std::uint64_t> combinations;
};

PlannedSweep Plan(const Request& request, PriceKind kind) {
  PlannedSweep plan;
  SweepTable& table = plan.table;
  table.axes = request.axes;
  table.layout.bars = kind == PriceKind::Bars;
  table.layout.paths = ChosenPaths(request, kind);
  table.ranking = request.ranking;
  table.money = request.money;
  table.grid = GridSize(request.axes);
  table.kept = request.search.kept;
  if (request.search.random) {
    table.seed = request.search.seed;
  }
  plan.combinations = SearchedCombinations(table.grid, request.search);
  table.replayed = plan.combinations.size();
  return plan;
}

// The rows are returned unranked, which lets a part leave the ranking to the merge. The pool lives
// only for this call, and figures that do not fit discard all the rows by throwing.
std::vector<SweepRow> RunRows(const Request& request, OpenedPrices& prices, const SweepTable& table,
                              std::span<const std::uint64_t> combinations,
                              const EngineOptions& options) {
  const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
  std::vector<SweepRow> rows = RunSweep(request.settings, table.axes, combinations, request.orders,
                                        prices.Rows(), *pool, table.layout, options);
  for (const SweepRow& row : rows) {
    for (const Statistics& statistics : row.statistics) {
      CheckFiguresFit(statistics, request.broker, request.money);
    }
  }
  return rows;
}

}  // namespace

SweepResult Sweep(const Request& request) {
  CheckRequest(request);
  OpenedPrices prices(request);
  PlannedSweep plan = Plan(request, prices.Kind());
  const EngineOptions options = EngineOptionsFor(request, prices.Rows(), Stage::Sweeping);
  SweepResult result;
  // Only the table is moved out of the plan; its combinations are still used on the next line.
  result.table = std::move(plan.table);
  result.table.rows = RunRows(request, prices, result.table, plan.combinations, options);
  // Ranking needs the finished rows, so it follows RunRows.
  RankSweep(result.table);
  result.context = ContextOf(request, prices.Kind());
  prices.Note(result.context);
  return result;
}

SweepPart SweepShard(const Request& request) {
  CheckRequest(request);
  if (!request.shard) {
    throw UsageError(
        "shard", "",
        "a part of a sweep needs its " + UsageError::Mark("shard", "K/N") + ": part K of N");
  }
  const Shard& shard = *request.shard;
  OpenedPrices prices(request);
  PlannedSweep plan = Plan(request, prices.Kind());
  const EngineOptions options = EngineOptionsFor(request, prices.Rows(), Stage::Sweeping);
  if (shard.parts > plan.combinations.size()) {
    const std::string given = std::to_string(shard.part) + "/" + std::to_string(shard.parts);
    throw UsageError("shard", given,
                     UsageError::Mark("shard", QuoteInput(given)) + ": the sweep has " +
                         std::to_string(plan.combinations.size()) +
                         " combinations, fewer than the parts");
  }
  const auto identity = request.prices.InMemory()
                            ? std::optional(PriceColumnsIdentity(*request.prices.columns))
                            : PriceFileIdentity(request.prices.path);
  if (!identity) {
    throw UsageError("shard", "",
                     UsageError::Mark("shard") +
                         ": the parts of a sweep are told apart by the contents of the price "
                         "file, so it must be a file, not a pipe");
  }
  SweepPart part;
  part.part = shard.part;
  part.parts = shard.parts;
  part.identity = IdentifySweep(SweepDefinition{request.settings, request.orders, *identity,
                                                options.spreadPoints, request.broker, &plan.table,
                                                request.positions});
  const std::vector<std::uint64_t> share = ShareOf(plan.combinations, shard.part, shard.parts);
  part.results = std::move(plan.table);
  // A part is the rows as they came, for merge to rank with the others.
  part.results.rows = RunRows(request, prices, part.results, share, options);
  return part;
}

}  // namespace tarnvex::replay
