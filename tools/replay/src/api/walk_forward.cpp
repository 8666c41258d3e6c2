// A walk-forward: the best combination of each training window replayed on
// the test window after it.
#include "analysis/walk_forward.h"

#include <sys/stat.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/folds.h"
#include "analysis/statistics.h"
#include "analysis/sweep_grid.h"
#include "api/opened_prices.h"

namespace tarnvex::replay {
namespace {

// Whether the prices can be read a second time from their start: columns
// in memory and a regular file can, packed or not (it is opened again);
// standard input and a pipe cannot.
bool ReadsAgain(const Request& request) {
  if (request.prices.InMemory()) {
    return true;
  }
  struct stat info {};
  return request.prices.path != "-" && ::stat(request.prices.path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

// The second read must be of the file the days came from: one renamed
// over or written to in between would replay its prices on the other's
// days.
void CheckSameFile(OpenedPrices& days, OpenedPrices& prices, const Request& request) {
  PriceReader* first = days.Reader();
  PriceReader* second = prices.Reader();
  if (first == nullptr || second == nullptr || first->Source() == nullptr ||
      second->Source() == nullptr) {
    return;
  }
  FileIdentity before;
  FileIdentity after;
  if (!first->Source()->Identity(before)) {
    return;
  }
  if (!second->Source()->Identity(after) || after != before) {
    const std::string what =
        after.device != before.device || after.inode != before.inode
            ? "it was replaced (another file now has its name)"
            : "it was written to (its size or time of change is not what it was)";
    throw InputError(request.prices.name, 0, 0,
                     "the file changed between the walk-forward's two reads: " + what +
                         "; the folds were planned on the days of the first, so nothing is "
                         "replayed: run again once the file is no longer being written");
  }
}

// The walk-forward before its replays: its path, its threads, its folds
// over the days of the prices (read once for them) and its combinations.
struct PlannedWalk {
  std::vector<Path> paths;
  std::unique_ptr<ThreadPool> pool;
  std::vector<PlannedFold> folds;
  std::vector<std::uint64_t> combinations;
};

void NeedWindows(const Request& request) {
  if (!request.walkForward) {
    throw UsageError("walk-forward", "",
                     "a walk-forward needs its windows: " +
                         UsageError::Mark("walk-forward", "TRAIN:TEST[:STEP]"));
  }
}

PlannedWalk Plan(const Request& request, OpenedPrices& days) {
  const WalkForwardRequest& windows = *request.walkForward;
  PlannedWalk plan;
  plan.paths = ChosenPaths(request, days.Kind());
  if (plan.paths.size() > 1) {
    throw UsageError("path", "all",
                     UsageError::Mark("walk-forward") + " chooses on one path: give one " +
                         UsageError::Mark("path") + ", not all");
  }
  if (!ReadsAgain(request)) {
    throw UsageError(
        "walk-forward", "",
        UsageError::Mark("walk-forward") +
            " reads the price file more than once, its days first: give a file, not a pipe");
  }
  plan.pool = StartPool(request.jobs);
  const PriceCalendar calendar =
      ScanPrices(days.Rows(), *plan.pool, EngineOptionsFor(request, days.Rows(), Stage::Reading));
  try {
    plan.folds = PlanFolds(windows, calendar);
  } catch (const UsageError& error) {
    static constexpr const char* kNamed[] = {"walk-forward"};
    throw MarkOptions(error, kNamed);
  }
  plan.combinations = SearchedCombinations(GridSize(request.axes), request.search);
  if (plan.folds.size() * plan.combinations.size() > kMostCombinations) {
    throw UsageError("walk-forward", windows.text,
                     UsageError::Mark("walk-forward") + ": " + std::to_string(plan.folds.size()) +
                         " folds of " + std::to_string(plan.combinations.size()) +
                         " combinations are more than " + std::to_string(kMostCombinations) +
                         " replays of each window");
  }
  return plan;
}

// The folds' choices made elsewhere must be those of this walk-forward's
// folds: one for each, every one worked, each choosing one of its
// combinations.
void CheckChoices(const std::vector<FoldChoice>& choices, const PlannedWalk& plan) {
  const auto refuse = [](const std::string& why) {
    throw UsageError("walk-forward", "",
                     UsageError::Mark("walk-forward") + ": the folds' choices " + why);
  };
  if (choices.size() != plan.folds.size()) {
    refuse("are of " + std::to_string(choices.size()) + " folds, not of its " +
           std::to_string(plan.folds.size()));
  }
  for (const FoldChoice& choice : choices) {
    if (!choice.worked) {
      refuse("leave a fold unworked");
    }
    if (choice.chosen && *choice.chosen >= plan.combinations.size()) {
      refuse("choose a combination it has not");
    }
  }
}

}  // namespace

WalkForwardResult WalkForward(const Request& request) {
  CheckRequest(request);
  NeedWindows(request);
  // The folds follow the days of the prices, so they are read more than
  // once: their days first, then the replays, then the chosen test windows.
  OpenedPrices days(request);
  const PlannedWalk plan = Plan(request, days);
  if (request.foldChoices) {
    CheckChoices(*request.foldChoices, plan);
  }
  const std::vector<Path>& paths = plan.paths;
  const Path path = paths.empty() ? Path::Ohlc : paths.front();
  ThreadPool* pool = plan.pool.get();
  WalkForwardResult result;
  {
    // Let go of before the next reading.
    OpenedPrices prices(request);
    CheckSameFile(days, prices, request);
    result = RunWalkForward(*request.walkForward, plan.folds, request.settings, request.axes,
                            plan.combinations, path, request.orders, prices.Rows(), *pool,
                            EngineOptionsFor(request, prices.Rows(), Stage::WalkingForward),
                            request.ranking, request.foldChoices ? &*request.foldChoices : nullptr);
    result.context = ContextOf(request, prices.Kind());
    prices.Note(result.context);
    result.layout.bars = prices.Kind() == PriceKind::Bars;
    result.layout.paths = paths;
  }
  // The test windows overlap where an order outlives its window: their
  // equity is summed in another reading, with only the chosen settings.
  if (HasStitchedWindows(result)) {
    OpenedPrices again(request);
    CheckSameFile(days, again, request);
    EngineOptions options = EngineOptionsFor(request, again.Rows(), Stage::Stitching);
    // One combination a fold: the reading is most of the work. Two groups
    // keep the playing off its way; each more holds its changes of the
    // equity in memory until the others have played them.
    options.groups = std::min(GroupsFor(*pool, request.prices.InMemory()), 2U);
    StitchEquity(result, request.settings, path, request.orders, again.Rows(), *pool, options);
  } else {
    result.stitched.maxDrawdownMtm = Drawdown{};
  }
  for (const FoldResult& fold : result.folds) {
    for (const WindowResult* window : {&fold.inSample, &fold.outOfSample}) {
      CheckFiguresFit(window->statistics, request.broker, request.money);
    }
  }
  CheckFiguresFit(result.stitched, request.broker, request.money);
  return result;
}

std::vector<FoldChoice> WalkForwardChoices(const Request& request, std::size_t part,
                                           std::size_t parts) {
  CheckRequest(request);
  NeedWindows(request);
  CheckShard(Shard{part, parts});
  OpenedPrices days(request);
  const PlannedWalk plan = Plan(request, days);
  OpenedPrices prices(request);
  CheckSameFile(days, prices, request);
  return ChooseFolds(plan.folds, request.settings, request.axes, plan.combinations,
                     plan.paths.empty() ? Path::Ohlc : plan.paths.front(), request.orders,
                     prices.Rows(), *plan.pool,
                     EngineOptionsFor(request, prices.Rows(), Stage::WalkingForward),
                     request.ranking, part, parts);
}

}  // namespace tarnvex::replay
