// A walk-forward: the best combination of each training window replayed on
// the test window after it.
#include "analysis/walk_forward.h"

#include <sys/stat.h>
#include <tarnvex/replay/replay.h>

#include <string>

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

}  // namespace

WalkForwardResult WalkForward(const Request& request) {
  CheckRequest(request);
  if (!request.walkForward) {
    throw UsageError("walk-forward", "",
                     "a walk-forward needs its windows: " +
                         UsageError::Mark("walk-forward", "TRAIN:TEST[:STEP]"));
  }
  const WalkForwardRequest& windows = *request.walkForward;
  // The folds follow the days of the prices, so they are read twice: their
  // days first, then the replays.
  OpenedPrices days(request);
  const std::vector<Path> paths = ChosenPaths(request, days.Kind());
  if (paths.size() > 1) {
    throw UsageError("path", "all",
                     UsageError::Mark("walk-forward") + " chooses on one path: give one " +
                         UsageError::Mark("path") + ", not all");
  }
  if (!ReadsAgain(request)) {
    throw UsageError("walk-forward", "",
                     UsageError::Mark("walk-forward") +
                         " reads the price file twice, its days first: give a file, not a pipe");
  }
  const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
  const PriceCalendar calendar =
      ScanPrices(days.Rows(), *pool, EngineOptionsFor(request, days.Rows(), Stage::Reading));
  std::vector<PlannedFold> folds;
  try {
    folds = PlanFolds(windows, calendar);
  } catch (const UsageError& error) {
    static constexpr const char* kNamed[] = {"walk-forward"};
    throw MarkOptions(error, kNamed);
  }
  const std::vector<std::uint64_t> combinations =
      SearchedCombinations(GridSize(request.axes), request.search);
  if (folds.size() * combinations.size() > kMostCombinations) {
    throw UsageError("walk-forward", windows.text,
                     UsageError::Mark("walk-forward") + ": " + std::to_string(folds.size()) +
                         " folds of " + std::to_string(combinations.size()) +
                         " combinations are more than " + std::to_string(kMostCombinations) +
                         " replays of each window");
  }
  OpenedPrices prices(request);
  WalkForwardResult result = RunWalkForward(
      windows, folds, request.settings, request.axes, combinations,
      paths.empty() ? Path::Ohlc : paths.front(), request.orders, prices.Rows(), *pool,
      EngineOptionsFor(request, prices.Rows(), Stage::WalkingForward), request.ranking);
  for (const FoldResult& fold : result.folds) {
    for (const WindowResult* window : {&fold.inSample, &fold.outOfSample}) {
      CheckFiguresFit(window->statistics, request.broker, request.money);
    }
  }
  CheckFiguresFit(result.stitched, request.broker, request.money);
  result.context = ContextOf(request, prices.Kind());
  prices.Note(result.context);
  result.layout.bars = prices.Kind() == PriceKind::Bars;
  result.layout.paths = paths;
  return result;
}

}  // namespace tarnvex::replay
