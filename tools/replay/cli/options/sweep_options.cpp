/*
 * Reads the options that rank, search, share out and window a sweep. Most values stay as typed
 * until small converters turn them into Ranking, Search and Shard, throwing UsageError on bad
 * input. Check runs the converters for their errors and then tests the options against each other;
 * Fill runs them again for their results, so both apply the same rules.
 */
#include "cli/options/sweep_options.h"

#include <tarnvex/replay/errors.h>

#include <charconv>
#include <limits>
#include <optional>

#include "util/text.h"

namespace tarnvex::replay::cli {
namespace {

// Starts from a default Ranking and replaces its figure only when --rank-by was given.
Ranking RankingOf(const SweepOptions& sweep) {
  Ranking ranking;
  if (!sweep.rankBy.empty()) {
    const auto by = FindRankBy(sweep.rankBy);
    if (!by) {
      throw UsageError("--rank-by: " + QuoteInput(sweep.rankBy) + " is none of " + RankByNames());
    }
    ranking.by = *by;
  }
  // Refused before the cast below, which would turn -1 into the largest std::size_t and so ask for
  // more orders than a combination could have.
  if (sweep.minOrders < 0) {
    throw UsageError("--min-orders " + std::to_string(sweep.minOrders) +
                     ": the number of orders is 0 or more");
  }
  ranking.minOrders = static_cast<std::size_t>(sweep.minOrders);
  ranking.neighbours = sweep.neighbours;
  return ranking;
}

// --shard K/N: the part and the number of parts, or none.
std::optional<Shard> ShardOf(const SweepOptions& sweep) {
  if (sweep.shard.empty()) {
    return std::nullopt;
  }
  const auto slash = sweep.shard.find('/');
  // from_chars succeeds on a leading number and stops there, so the end pointer must be compared
  // too: "2x" reads as 2 but is refused. The type is unsigned and no sign is skipped, so "-2" and
  // "+2" fail as well.
  const auto whole = [&](const std::string& text, std::size_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
  };
  Shard shard;
  // The split is at the first slash: "2/4" gives part 2 of 4, while "2/4/8" leaves "4/8" as the
  // second number and is refused. The npos test must come first, since npos + 1 wraps to 0 and
  // would read the whole text as the number of parts.
  if (slash == std::string::npos || !whole(sweep.shard.substr(0, slash), shard.part) ||
      !whole(sweep.shard.substr(slash + 1), shard.parts)) {
    throw UsageError("--shard " + QuoteInput(sweep.shard) +
                     ": expected K/N, part K of N parts, e.g. 2/4");
  }
  // Only the form has been checked so far; the values themselves are left to CheckShard.
  CheckShard(shard);
  return shard;
}

// A whole number from 0 to 2^64 - 1, digits only; unset otherwise.
std::optional<std::uint64_t> WholeNumber(const std::string& text) {
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large sets an error code instead of wrapping, so 18446744073709551616 comes back
  // unset, as do "" and "12a".
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

Search SearchOf(const SweepOptions& sweep) {
  if (!sweep.search.empty() && sweep.search != "grid" && sweep.search != "random") {
    throw UsageError("--search: " + QuoteInput(sweep.search) + " is none of grid, random");
  }
  // Tested before the numbers are read, so a malformed --seed without a random search gets this
  // message and not the one about its form.
  if (!sweep.Random() && (!sweep.budget.empty() || !sweep.seed.empty())) {
    throw UsageError("--budget and --seed draw combinations at random: give --search random");
  }
  Search search;
  search.random = sweep.Random();
  // Without --seed the search keeps the default seed of Search.
  if (!sweep.seed.empty()) {
    const auto seed = WholeNumber(sweep.seed);
    if (!seed) {
      throw UsageError("--seed " + QuoteInput(sweep.seed) + ": give a whole number from 0 to " +
                       std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    search.seed = *seed;
  }
  if (search.random) {
    if (sweep.budget.empty()) {
      throw UsageError("--search random draws --budget N combinations: give the budget");
    }
    // The budget is echoed as it was typed, not as it was read.
    const auto budget = WholeNumber(sweep.budget);
    // The unset case must be tested first, because the other two tests dereference the value. "0"
    // fails by its range, "1e3" because reading stops at the e. kMostCombinations itself is still
    // accepted.
    if (!budget || *budget < 1 || *budget > kMostCombinations) {
      throw UsageError("--budget " + QuoteInput(sweep.budget) + ": give 1 to " +
                       std::to_string(kMostCombinations) + " combinations");
    }
    search.budget = *budget;
  }
  return search;
}

}  // namespace

void SweepOptions::Add(CLI::App& app) {
  const char* group = "Sweeps: ranking, search, parts and walk-forward";
  app.add_option("--rank-by", rankBy,
                 "rank the combinations by total (default), profit-factor, expectancy, drawdown "
                 "(the smallest first), recovery or win-rate")
      ->type_name("FIGURE")
      ->group(group);
  app.add_option("--min-orders", minOrders,
                 "leave out of the ranking the combinations with fewer than N orders opened "
                 "(the same for every combination of a sweep; a walk-forward's training "
                 "windows differ)")
      ->type_name("N")
      ->group(group);
  app.add_flag("--neighbours", neighbours,
               "beside each row, the worst and the median figure of the combinations one step "
               "away on each swept axis")
      ->group(group);
  app.add_option("--search", search,
                 "grid: every combination (default); random: --budget of them drawn at random")
      ->type_name("grid|random")
      ->group(group);
  app.add_option("--budget", budget, "random search: the number of combinations to draw")
      ->type_name("N")
      ->group(group);
  app.add_option("--seed", seed,
                 "random search: the seed of the draws (1); the same seed draws the same "
                 "combinations on any machine")
      ->type_name("S")
      ->group(group);
  app.add_option("--shard", shard,
                 "replay part K of N of the combinations and write it with --json PART.json; "
                 "'tarnvex-replay merge' ranks the parts together")
      ->type_name("K/N")
      ->group(group);
  app.add_option("--walk-forward", walkForward,
                 "choose the best combination on each training window and replay it on the "
                 "test window after it: TRAIN:TEST[:STEP] in days, weeks or months, e.g. "
                 "90d:30d, 12w:4w, 6m:1m:1m")
      ->type_name("TRAIN:TEST[:STEP]")
      ->group(group);
  app.add_flag("--anchored", anchored,
               "walk-forward: every training window starts at the first day")
      ->group(group);
}

void SweepOptions::Check(bool swept) const {
  RankingOf(*this);
  SearchOf(*this);
  ShardOf(*this);
  // A walk-forward is parsed here for its errors only. It cannot be combined with --shard, and
  // --anchored has no meaning without it.
  if (!walkForward.empty()) {
    ParseWalkForward(walkForward, anchored);
    if (!shard.empty()) {
      throw UsageError(
          "--shard shares out a sweep's combinations; a walk-forward runs in one process");
    }
  } else if (anchored) {
    throw UsageError("--anchored is a kind of --walk-forward: give --walk-forward TRAIN:TEST");
  }
  // The first option given, in the order of this list, is the one reported. An explicit
  // --min-orders 0 equals the default and passes. --budget and --seed need no entry: SearchOf
  // accepts them only with --search random, and --search is listed.
  if (!swept) {
    for (const auto& [given, option] :
         {std::pair{!rankBy.empty(), "--rank-by"}, std::pair{minOrders != 0, "--min-orders"},
          std::pair{neighbours, "--neighbours"}, std::pair{!search.empty(), "--search"},
          std::pair{!shard.empty(), "--shard"}}) {
      if (given) {
        throw UsageError(std::string(option) +
                         " applies to the combinations of a sweep; give --sweep");
      }
    }
  }
}

// Expects Check to have passed: the conflicts between options, such as --anchored without
// --walk-forward, are not tested again here. Without --walk-forward the request's own field is
// left untouched.
void SweepOptions::Fill(Request& request) const {
  request.ranking = RankingOf(*this);
  request.search = SearchOf(*this);
  request.shard = ShardOf(*this);
  if (!walkForward.empty()) {
    request.walkForward = ParseWalkForward(walkForward, anchored);
  }
}

}  // namespace tarnvex::replay::cli
