#include "cli/options/broker_options.h"

#include <tarnvex/replay/errors.h>

#include "util/text.h"

namespace tarnvex::replay::cli {
namespace {

BrokerRules RulesOf(const BrokerOptions& options) {
  return BrokerRules{options.minStopDistance, options.slippage.value_or(0),
                     options.commission.value_or(0)};
}

std::optional<Period> PeriodOf(const std::string& breakdown) {
  if (breakdown.empty()) {
    return std::nullopt;
  }
  const auto period = FindPeriod(breakdown);
  if (!period) {
    throw UsageError("--breakdown: " + QuoteInput(breakdown) + " is none of day, week, month");
  }
  return period;
}

}  // namespace

void BrokerOptions::Add(CLI::App& app) {
  const char* group = "Broker and money";
  app.add_option("--min-stop-distance", minStopDistance,
                 "refuse a new stop loss or take profit closer than POINTS to the price")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--slippage", slippage, "stop-loss fills and close actions fill POINTS worse")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--commission", commission, "POINTS taken from every order's profit")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--point-value", pointValue,
                 "account currency per point for the traded size: profits also in money")
      ->type_name("V")
      ->group(group);
  app.add_option("--currency", currency, "the currency's label, e.g. EUR")->group(group);
  app.add_option("--breakdown", breakdown,
                 "orders, wins, total and drawdown per day, week or month")
      ->type_name("day|week|month")
      ->group(group);
}

void BrokerOptions::Check() const {
  CheckBroker(RulesOf(*this));
  CheckMoney(MoneyUnit{pointValue, currency});
  PeriodOf(breakdown);
}

void BrokerOptions::Fill(Request& request) const {
  request.broker = RulesOf(*this);
  request.money = MoneyUnit{pointValue, currency};
  request.breakdown = PeriodOf(breakdown);
}

}  // namespace tarnvex::replay::cli
