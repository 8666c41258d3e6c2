// The checks of a request, each where a front may call it as it builds
// that part, and all of them together before any run.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/request.h>

#include <cmath>
#include <limits>
#include <string>

#include "analysis/sweep_grid.h"
#include "input/times/time_parser.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

std::string M(std::string_view id, std::string_view value = {}) {
  return UsageError::Mark(id, value);
}

void CheckPoints(const char* option, const std::optional<double>& value) {
  if (value && !(std::isfinite(*value) && *value >= 0)) {
    throw UsageError(
        option, Exact(*value),
        M(option) + " takes a number of points of 0 or more (not " + Exact(*value) + ")");
  }
}

std::string ShardText(const Shard& shard) {
  return std::to_string(shard.part) + "/" + std::to_string(shard.parts);
}

}  // namespace

void CheckBroker(const BrokerRules& broker) {
  CheckPoints("min-stop-distance", broker.minStopDistance);
  CheckPoints("slippage", broker.slippage);
  CheckPoints("commission", broker.commission);
}

void CheckMoney(const MoneyUnit& money) {
  if (money.pointValue && !(std::isfinite(*money.pointValue) && *money.pointValue > 0)) {
    throw UsageError(
        "point-value", Exact(*money.pointValue),
        M("point-value") + " must be a number above zero (not " + Exact(*money.pointValue) + ")");
  }
  if (!money.currency.empty() && !money.pointValue) {
    throw UsageError("currency", money.currency,
                     M("currency") + " labels money: give the " + M("point-value") + " too");
  }
  if (money.balance && !(std::isfinite(*money.balance) && *money.balance > 0)) {
    throw UsageError(
        "balance", Exact(*money.balance),
        M("balance") + " must be money above zero (not " + Exact(*money.balance) + ")");
  }
  if (money.balance && !money.pointValue) {
    throw UsageError(
        "balance", "",
        M("balance") + " is money: give the " + M("point-value") + " too, the money of a point");
  }
  if (!(std::isfinite(money.periodsPerYear) && money.periodsPerYear > 0)) {
    throw UsageError("periods-per-year", Exact(money.periodsPerYear),
                     M("periods-per-year") + " must be a number above zero (not " +
                         Exact(money.periodsPerYear) + ")");
  }
}

void CheckSpread(const std::optional<double>& spread) {
  if (spread && !(std::isfinite(*spread) && *spread >= 0)) {
    throw UsageError(
        "spread", Exact(*spread),
        M("spread", Exact(*spread)) + ": the spread is a finite number of points, 0 or more");
  }
}

void CheckJobs(long long jobs) {
  if (jobs < 0 || jobs > kMostJobs) {
    throw UsageError("jobs", std::to_string(jobs),
                     M("jobs", std::to_string(jobs)) + ": give 1 to " + std::to_string(kMostJobs) +
                         " threads, or 0 for one per core");
  }
}

void CheckSearch(const Search& search) {
  if (!search.random) {
    return;
  }
  if (search.budget == 0) {
    throw UsageError(
        "search", "random",
        M("search", "random") + " draws " + M("budget", "N") + " combinations: give the budget");
  }
  if (search.budget > kMostCombinations) {
    throw UsageError("budget", std::to_string(search.budget),
                     M("budget", std::to_string(search.budget)) + ": give 1 to " +
                         std::to_string(kMostCombinations) + " combinations");
  }
}

void CheckKept(const std::vector<std::uint64_t>& kept, std::uint64_t grid) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] >= grid || (i > 0 && kept[i] <= kept[i - 1])) {
      throw UsageError("constraint", std::to_string(kept[i]),
                       M("constraint") + ": the combinations kept are places in the grid of " +
                           std::to_string(grid) + ", ascending, none twice; " +
                           std::to_string(kept[i]) + " is not");
    }
  }
}

void CheckShard(const Shard& shard) {
  if (shard.parts < 1 || shard.parts > kMostCombinations) {
    throw UsageError("shard", ShardText(shard),
                     M("shard", QuoteInput(ShardText(shard))) + ": give 1 to " +
                         std::to_string(kMostCombinations) + " parts");
  }
  if (shard.part < 1 || shard.part > shard.parts) {
    throw UsageError("shard", ShardText(shard),
                     M("shard", QuoteInput(ShardText(shard))) + ": the part K is 1 to " +
                         std::to_string(shard.parts));
  }
}

void CheckOrders(const std::vector<OrderRequest>& orders) {
  double previous = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const OrderRequest& order = orders[i];
    // Named by its place as given (its line), else by its place here.
    const std::string row = "order " + std::to_string(order.line != 0 ? order.line : i + 1);
    if (order.type != 0 && order.type != 1) {
      throw UsageError("orders", std::to_string(order.type),
                       M("orders") + ": " + row + ": the type " + std::to_string(order.type) +
                           " is neither 0 (buy) nor 1 (sell)");
    }
    if (!(order.time >= kEarliestTime && order.time <= kLatestTime)) {
      const std::string time =
          std::isfinite(order.time) ? FormatIsoTime(order.time) : Exact(order.time);
      throw UsageError("orders", time, M("orders") + ": " + row + ": " + OutsideClockMessage(time));
    }
    if (order.time < previous) {
      throw UsageError("orders", FormatIsoTime(order.time),
                       M("orders") + ": " + row + ": the orders are not in time order");
    }
    if (order.closeTime) {
      const double close = *order.closeTime;
      const std::string text = std::isfinite(close) ? FormatIsoTime(close) : Exact(close);
      if (!(close >= kEarliestTime && close <= kLatestTime)) {
        throw UsageError("orders", text,
                         M("orders") + ": " + row + ": close time: " + OutsideClockMessage(text));
      }
      if (close < order.time) {
        std::string message = M("orders") + ": " + row + ": the close time ";
        message += text;
        message += " is before the order's time ";
        message += FormatIsoTime(order.time);
        throw UsageError("orders", text, message);
      }
    }
    previous = order.time;
  }
}

void CheckRequest(const Request& request) {
  for (const SettingInfo& setting : AllSettings()) {
    const std::string problem = CheckSettingValue(setting, ReadSetting(request.settings, setting));
    if (!problem.empty()) {
      throw UsageError(setting.name, Exact(ReadSetting(request.settings, setting)), problem);
    }
  }
  CheckOrders(request.orders);
  for (const SweepAxis& axis : request.axes) {
    if (axis.setting == nullptr || axis.values.empty() || axis.texts.size() != axis.values.size()) {
      throw UsageError("sweep", axis.setting != nullptr ? axis.setting->name : "",
                       M("sweep") +
                           ": an axis needs its setting and at least one value, each "
                           "with its text");
    }
    for (const double value : axis.values) {
      const std::string problem = CheckSettingValue(*axis.setting, value);
      if (!problem.empty()) {
        throw UsageError("sweep", axis.setting->name, M("sweep") + ": " + problem);
      }
    }
  }
  for (std::size_t a = 0; a < request.axes.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (request.axes[a].setting == request.axes[b].setting) {
        throw UsageError("sweep", request.axes[a].setting->name,
                         std::string(request.axes[a].setting->name) + " is swept twice");
      }
    }
  }
  // A grid is replayed whole; draws may come from a far larger one.
  if (request.search.random) {
    GridSize(request.axes);
  } else {
    CountCombinations(request.axes);
  }
  CheckSpread(request.spread);
  CheckJobs(request.jobs);
  CheckBroker(request.broker);
  CheckMoney(request.money);
  CheckSearch(request.search);
  if (request.search.kept) {
    CheckKept(*request.search.kept, request.axes.empty() ? 0 : GridSize(request.axes));
  }
  if (request.shard) {
    CheckShard(*request.shard);
  }
  if (request.walkForward && request.shard) {
    throw UsageError(
        "shard", ShardText(*request.shard),
        M("shard") + " shares out a sweep's combinations; a walk-forward runs in one process");
  }
  if (request.axes.empty()) {
    const Ranking none;
    for (const auto& [given, option] : {std::pair{request.ranking.by != none.by, "rank-by"},
                                        std::pair{request.ranking.minOrders != 0, "min-orders"},
                                        std::pair{request.ranking.neighbours, "neighbours"},
                                        std::pair{request.search.random, "search"},
                                        std::pair{request.shard.has_value(), "shard"}}) {
      if (given) {
        throw UsageError(option, "",
                         M(option) + " applies to the combinations of a sweep; give " + M("sweep"));
      }
    }
  }
}

}  // namespace tarnvex::replay
