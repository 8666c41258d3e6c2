/*
 * Takes the broker and money options from the command line into a Request. Number text is tested
 * for decimal form while parsing, Check then tests the values, and Fill stores them. Check and
 * Fill build their values through the same helpers, so what was checked is what the replay gets.
 */
#include "cli/options/broker_options.h"

#include <tarnvex/replay/errors.h>

#include "util/text.h"

namespace tarnvex::replay::cli {
namespace {

// A missing slippage or commission counts as 0, but a missing stop distance stays empty, so the
// rules can tell "not given" from a distance of 0.
BrokerRules RulesOf(const BrokerOptions& options) {
  return BrokerRules{options.minStopDistance, options.slippage.value_or(0),
                     options.commission.value_or(0)};
}

// An empty name means no breakdown and is no error; an unknown one throws.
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

// A number written in decimal, as prices and settings are: digits with a
// point and an exponent if need be, or an infinity or NaN, which the checks
// then refuse by name. Anything else (0x10, 1_000) is not read as a number
// at all.
bool Decimal(const std::string& text) {
  // One sign is skipped at most: in "+-5" the scan starts at the minus, finds no digit and refuses
  // the text.
  std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
  const std::string rest = LowerAscii(text.substr(at));
  if (rest == "inf" || rest == "infinity" || rest == "nan") {
    return true;
  }
  // Moves the shared position past a run of digits and returns its length, which may be 0.
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      ++at;
    }
    return at - from;
  };
  // Digits on both sides of the point are counted together, so "5." and ".5" pass with one digit
  // each, while "." has none and fails.
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    // An exponent needs a digit of its own: "1e-5" passes, "1e" and "1e-" do not.
    if (digits() == 0) {
      return false;
    }
  }
  // The whole text must be used up: "0x10" stops at the x, position 1 of 4, and is refused.
  return at == text.size();
}

CLI::Validator DecimalNumber() {
  // CLI11 takes an empty result as accepted and any other as the error message. The validator sees
  // the raw text, before it becomes a double.
  return {[](const std::string& text) {
            return Decimal(text) ? std::string() : QuoteInput(text) + " is not a decimal number";
          },
          ""};
}

}  // namespace

void BrokerOptions::Add(CLI::App& app) {
  const char* group = "Broker and money";
  app.add_option("--min-stop-distance", minStopDistance,
                 "refuse a new stop loss or take profit closer than POINTS to the price")
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--slippage", slippage, "stop-loss fills and close actions fill POINTS worse")
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--commission", commission, "POINTS taken from every order's profit")
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--point-value", pointValue,
                 "account currency per point for the traded size: profits also in money")
      ->type_name("V")
      ->check(DecimalNumber())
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
  // Called for its throw alone; the period is worked out again in Fill.
  PeriodOf(breakdown);
}

void BrokerOptions::Fill(Request& request) const {
  request.broker = RulesOf(*this);
  request.money = MoneyUnit{pointValue, currency};
  request.breakdown = PeriodOf(breakdown);
}

}  // namespace tarnvex::replay::cli
