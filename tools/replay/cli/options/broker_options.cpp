#include "cli/options/broker_options.h"

#include <tarnvex/replay/options.h>
#include <tarnvex/replay/quoting.h>

#include <string>

namespace tarnvex::replay::cli {
namespace {

// A number written in decimal, as prices and settings are: digits with a
// point and an exponent if need be, or an infinity or NaN, which the checks
// then refuse by name. Anything else (0x10, 1_000) is not read as a number
// at all.
bool Decimal(const std::string& text) {
  std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
  std::string rest = text.substr(at);
  for (char& c : rest) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (rest == "inf" || rest == "infinity" || rest == "nan") {
    return true;
  }
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      ++at;
    }
    return at - from;
  };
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
    if (digits() == 0) {
      return false;
    }
  }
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
  app.add_option("--min-stop-distance", minStopDistance, OptionHelp("min-stop-distance"))
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--slippage", slippage, OptionHelp("slippage"))
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--commission", commission, OptionHelp("commission"))
      ->type_name("POINTS")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--point-value", pointValue, OptionHelp("point-value"))
      ->type_name("V")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--currency", currency, OptionHelp("currency"))->group(group);
  app.add_option("--balance", balance, OptionHelp("balance"))
      ->type_name("MONEY")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--periods-per-year", periodsPerYear, OptionHelp("periods-per-year"))
      ->type_name("N")
      ->check(DecimalNumber())
      ->group(group);
  app.add_option("--breakdown", breakdown, OptionHelp("breakdown"))
      ->type_name("day|week|month")
      ->group(group);
}

void BrokerOptions::Feed(RequestBuilder& builder) const {
  for (const auto& [id, value] :
       {std::pair{"min-stop-distance", minStopDistance}, std::pair{"slippage", slippage},
        std::pair{"commission", commission}, std::pair{"point-value", pointValue},
        std::pair{"balance", balance}, std::pair{"periods-per-year", periodsPerYear}}) {
    if (value) {
      builder.SetNumber(id, *value);
    }
  }
  if (!currency.empty()) {
    builder.Set("currency", currency);
  }
  if (!breakdown.empty()) {
    builder.Set("breakdown", breakdown);
  }
}

}  // namespace tarnvex::replay::cli
