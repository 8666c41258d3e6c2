#include <tarnvex/replay/figures.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace tarnvex::replay {
namespace {

using Read = std::optional<double> (*)(const Summary&, const Statistics&);

constexpr unsigned kJson = kShownInJson;
constexpr unsigned kBoth = kShownInJson | kShownInSweepCsv;

// A figure of the summary, which always has a value.
template <auto member>
constexpr Read OfSummary() {
  return [](const Summary& s, const Statistics& /*t*/) -> std::optional<double> {
    return static_cast<double>(s.*member);
  };
}
// A figure of the statistics, set or unset as they hold it.
template <auto member>
constexpr Read OfStatistics() {
  return [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
    if constexpr (std::is_same_v<std::decay_t<decltype(t.*member)>, std::optional<double>>) {
      return t.*member;
    } else {
      return static_cast<double>(t.*member);
    }
  };
}

constexpr FigureGroup kSummary = FigureGroup::Summary;
constexpr FigureGroup kStatistics = FigureGroup::Statistics;
constexpr FigureUnit Count = FigureUnit::Count;
constexpr FigureUnit Points = FigureUnit::Points;
constexpr FigureUnit Ratio = FigureUnit::Ratio;
constexpr FigureUnit Fraction = FigureUnit::Fraction;
constexpr FigureUnit Seconds = FigureUnit::Seconds;
constexpr FigureUnit Time = FigureUnit::Time;
constexpr FigureUnit InMoney = FigureUnit::Money;

constexpr Figure kFigures[] = {
    {"orders", "orders", Count, kSummary, kJson, OfSummary<&Summary::orders>()},
    {"not_opened", "never opened", Count, kSummary, kJson, OfSummary<&Summary::notOpened>()},
    {"not_opened_max_open", "not opened (max open)", Count, kSummary, kJson,
     OfSummary<&Summary::notOpenedMaxOpen>()},
    {"wins", "won", Count, kSummary, kJson, OfSummary<&Summary::wins>()},
    {"losses", "lost", Count, kSummary, kJson, OfSummary<&Summary::losses>()},
    {"flat", "even", Count, kSummary, kJson, OfSummary<&Summary::flat>()},
    {"total_points", "total points", Points, kSummary, kJson, OfSummary<&Summary::totalPoints>()},
    {"average_points", "average points", Points, kSummary, kJson,
     OfSummary<&Summary::averagePoints>()},
    {"largest_loss", "largest loss", Points, kSummary, kJson, OfSummary<&Summary::largestLoss>()},
    {"time_in_trade_seconds", "time in trade", Seconds, kSummary, kJson,
     OfSummary<&Summary::timeInTrade>()},
    // The report shows it; the JSON leaves it to the reader to divide.
    {"average_time_in_trade_seconds", "average time in trade", Seconds, kSummary, 0,
     OfSummary<&Summary::averageTimeInTrade>()},

    {"win_rate", "win rate", Fraction, kStatistics, kBoth, OfStatistics<&Statistics::winRate>()},
    {"profit_factor", "profit factor", Ratio, kStatistics, kBoth,
     OfStatistics<&Statistics::profitFactor>()},
    {"expectancy_points", "expectancy", Points, kStatistics, kBoth,
     OfStatistics<&Statistics::expectancy>()},
    {"gross_profit_points", "gross profit", Points, kStatistics, kJson,
     OfStatistics<&Statistics::grossProfit>()},
    {"gross_loss_points", "gross loss", Points, kStatistics, kJson,
     OfStatistics<&Statistics::grossLoss>()},
    {"average_win_points", "average win", Points, kStatistics, kBoth,
     OfStatistics<&Statistics::averageWin>()},
    {"average_loss_points", "average loss", Points, kStatistics, kBoth,
     OfStatistics<&Statistics::averageLoss>()},
    {"largest_win_points", "largest win", Points, kStatistics, kBoth,
     OfStatistics<&Statistics::largestWin>()},
    {"largest_loss_points", "largest loss", Points, kStatistics, kJson,
     OfStatistics<&Statistics::largestLoss>()},
    {"max_drawdown_points", "max drawdown", Points, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdown.points;
     }},
    {"max_drawdown_start", "max drawdown from", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.maxDrawdown.start; }},
    {"max_drawdown_end", "max drawdown to", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.maxDrawdown.end; }},
    {"longest_losing_run", "losses in a row", Count, kStatistics, kBoth,
     OfStatistics<&Statistics::longestLosingRun>()},
    {"recovery_factor", "recovery factor", Ratio, kStatistics, kBoth,
     OfStatistics<&Statistics::recoveryFactor>()},
    {"exposure", "exposure", Fraction, kStatistics, kBoth, OfStatistics<&Statistics::exposure>()},
    {"longest_in_trade_seconds", "longest in trade", Seconds, kStatistics, kBoth,
     OfStatistics<&Statistics::longestInTrade>()},
    {"refusals", "refused", Count, kStatistics, kBoth, OfStatistics<&Statistics::refusals>()},
    {"commission_points", "commission", Points, kStatistics, kBoth,
     OfStatistics<&Statistics::commission>()},
    {"sqn", "SQN", Ratio, kStatistics, kBoth, OfStatistics<&Statistics::sqn>()},
    {"max_drawdown_mtm_points", "MTM drawdown", Points, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdownMtm ? std::optional(t.maxDrawdownMtm->points) : std::nullopt;
     }},
    {"max_drawdown_mtm_start", "MTM drawdown from", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) {
       return t.maxDrawdownMtm ? t.maxDrawdownMtm->start : std::nullopt;
     }},
    {"max_drawdown_mtm_end", "MTM drawdown to", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) {
       return t.maxDrawdownMtm ? t.maxDrawdownMtm->end : std::nullopt;
     }},
    {"sharpe", "Sharpe", Ratio, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.returns.sharpe; }},
    {"sortino", "Sortino", Ratio, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.returns.sortino; }},
    {"cagr", "CAGR", Fraction, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.returns.cagr; }},
    {"calmar", "Calmar", Ratio, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.returns.calmar; }},

    // In money, each read in points. The total is the statistics' own, the
    // same sum as the summary's.
    {"total_money", "total money", InMoney, kStatistics, kBoth, OfStatistics<&Statistics::total>()},
    {"expectancy_money", "expectancy in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::expectancy>()},
    {"gross_profit_money", "gross profit in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::grossProfit>()},
    {"gross_loss_money", "gross loss in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::grossLoss>()},
    {"average_win_money", "average win in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::averageWin>()},
    {"average_loss_money", "average loss in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::averageLoss>()},
    {"largest_win_money", "largest win in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::largestWin>()},
    {"largest_loss_money", "largest loss in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::largestLoss>()},
    {"max_drawdown_money", "max drawdown in money", InMoney, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdown.points;
     }},
    {"max_drawdown_mtm_money", "MTM drawdown in money", InMoney, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdownMtm ? std::optional(t.maxDrawdownMtm->points) : std::nullopt;
     }},
    {"commission_money", "commission in money", InMoney, kStatistics, kJson,
     OfStatistics<&Statistics::commission>()},
};

}  // namespace

const char* FigureUnitName(FigureUnit unit) {
  switch (unit) {
    case FigureUnit::Count:
      return "count";
    case FigureUnit::Points:
      return "points";
    case FigureUnit::Ratio:
      return "ratio";
    case FigureUnit::Fraction:
      return "fraction";
    case FigureUnit::Seconds:
      return "seconds";
    case FigureUnit::Time:
      return "time";
    case FigureUnit::Money:
      return "money";
  }
  return "?";
}

std::span<const Figure> Figures() { return kFigures; }

const Figure* FindFigure(std::string_view name) {
  const auto* const found = std::find_if(std::begin(kFigures), std::end(kFigures),
                                         [&](const Figure& figure) { return figure.name == name; });
  return found == std::end(kFigures) ? nullptr : found;
}

std::span<const Figure* const> SweepTotals() {
  static const Figure* const kTotals[] = {FindFigure("total_points"), FindFigure("orders"),
                                          FindFigure("wins"), FindFigure("losses"),
                                          FindFigure("largest_loss")};
  return kTotals;
}

std::optional<double> FigureValue(const Figure& figure, const Summary& summary,
                                  const Statistics& statistics, const MoneyUnit& money) {
  const std::optional<double> value = figure.read(summary, statistics);
  if (figure.unit != FigureUnit::Money) {
    return value;
  }
  return value ? Money(*value, money) : std::nullopt;
}

}  // namespace tarnvex::replay
