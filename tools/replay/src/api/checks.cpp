// The checks of a request, each where a front may call it as it builds
// that part, and all of them together before any run.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/request.h>

#include <cmath>
#include <string>

#include "analysis/sweep_grid.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// An unset option passes. The test is written as what must hold, so NaN and infinity are refused
// along with negatives.
void CheckPoints(const char* option, const std::optional<double>& value) {
  if (value && !(std::isfinite(*value) && *value >= 0)) {
    throw UsageError(std::string(option) + " takes a number of points of 0 or more (not " +
                     Exact(*value) + ")");
  }
}

std::string ShardText(const Shard& shard) {
  return QuoteInput(std::to_string(shard.part) + "/" + std::to_string(shard.parts));
}

}  // namespace

void CheckBroker(const BrokerRules& broker) {
  CheckPoints("--min-stop-distance", broker.minStopDistance);
  CheckPoints("--slippage", broker.slippage);
  CheckPoints("--commission", broker.commission);
}

void CheckMoney(const MoneyUnit& money) {
  // Stricter than CheckPoints: zero is refused as well, since it would turn any result into no
  // money.
  if (money.pointValue && !(std::isfinite(*money.pointValue) && *money.pointValue > 0)) {
    throw UsageError("--point-value must be a number above zero (not " + Exact(*money.pointValue) +
                     ")");
  }
  if (!money.currency.empty() && !money.pointValue) {
    throw UsageError("--currency labels money: give the --point-value too");
  }
}

void CheckSpread(const std::optional<double>& spread) {
  if (spread && !(std::isfinite(*spread) && *spread >= 0)) {
    throw UsageError("--spread " + Exact(*spread) +
                     ": the spread is a finite number of points, 0 or more");
  }
}

void CheckJobs(long long jobs) {
  if (jobs < 0 || jobs > kMostJobs) {
    throw UsageError("--jobs " + std::to_string(jobs) + ": give 1 to " + std::to_string(kMostJobs) +
                     " threads, or 0 for one per core");
  }
}

// The budget matters to a random search alone, so for a whole grid it is not looked at.
void CheckSearch(const Search& search) {
  if (!search.random) {
    return;
  }
  if (search.budget == 0) {
    throw UsageError("--search random draws --budget N combinations: give the budget");
  }
  if (search.budget > kMostCombinations) {
    throw UsageError("--budget " + std::to_string(search.budget) + ": give 1 to " +
                     std::to_string(kMostCombinations) + " combinations");
  }
}

void CheckShard(const Shard& shard) {
  // The number of parts is checked first because the next check uses it as its upper bound: 1/0 is
  // reported as a wrong number of parts, not as a part outside 1 to 0.
  if (shard.parts < 1 || shard.parts > kMostCombinations) {
    throw UsageError("--shard " + ShardText(shard) + ": give 1 to " +
                     std::to_string(kMostCombinations) + " parts");
  }
  if (shard.part < 1 || shard.part > shard.parts) {
    throw UsageError("--shard " + ShardText(shard) + ": the part K is 1 to " +
                     std::to_string(shard.parts));
  }
}

// Stops at the first problem, so a request with several reports one at a time. The checks of
// single values come before those of options that do not go together.
void CheckRequest(const Request& request) {
  for (const SettingInfo& setting : AllSettings()) {
    // The base settings are checked in full, even those that an axis will replace.
    const std::string problem = CheckSettingValue(setting, ReadSetting(request.settings, setting));
    if (!problem.empty()) {
      throw UsageError(problem);
    }
  }
  for (std::size_t a = 0; a < request.axes.size(); ++a) {
    // Compares each axis with those before it, so a pair is looked at once. With one setting on
    // two axes, the later value would overwrite the earlier and different combinations would
    // replay the same settings.
    for (std::size_t b = 0; b < a; ++b) {
      if (request.axes[a].setting == request.axes[b].setting) {
        throw UsageError(std::string(request.axes[a].setting->name) + " is swept twice");
      }
    }
  }
  // A grid is replayed whole; draws may come from a far larger one.
  if (request.search.random) {
    // Both calls are made for the exception they may throw; the counts are dropped. The random
    // case has its number of replays limited by CheckSearch instead.
    GridSize(request.axes);
  } else {
    CountCombinations(request.axes);
  }
  CheckSpread(request.spread);
  CheckJobs(request.jobs);
  CheckBroker(request.broker);
  CheckMoney(request.money);
  CheckSearch(request.search);
  if (request.shard) {
    CheckShard(*request.shard);
  }
  if (request.walkForward && request.shard) {
    throw UsageError(
        "--shard shares out a sweep's combinations; a walk-forward runs in one process");
  }
  if (request.axes.empty()) {
    // A default Ranking shows whether another ranking was asked for: asking for the default one
    // looks the same as not asking, and passes.
    const Ranking none;
    // The first option in this list that was given is the one named in the error.
    for (const auto& [given, option] : {std::pair{request.ranking.by != none.by, "--rank-by"},
                                        std::pair{request.ranking.minOrders != 0, "--min-orders"},
                                        std::pair{request.ranking.neighbours, "--neighbours"},
                                        std::pair{request.search.random, "--search"},
                                        std::pair{request.shard.has_value(), "--shard"}}) {
      if (given) {
        throw UsageError(std::string(option) +
                         " applies to the combinations of a sweep; give --sweep");
      }
    }
  }
}

}  // namespace tarnvex::replay
