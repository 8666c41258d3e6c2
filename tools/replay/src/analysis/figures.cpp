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
    {"orders", Count, kSummary, kJson, OfSummary<&Summary::orders>()},
    {"not_opened", Count, kSummary, kJson, OfSummary<&Summary::notOpened>()},
    {"wins", Count, kSummary, kJson, OfSummary<&Summary::wins>()},
    {"losses", Count, kSummary, kJson, OfSummary<&Summary::losses>()},
    {"flat", Count, kSummary, kJson, OfSummary<&Summary::flat>()},
    {"total_points", Points, kSummary, kJson, OfSummary<&Summary::totalPoints>()},
    {"average_points", Points, kSummary, kJson, OfSummary<&Summary::averagePoints>()},
    {"largest_loss", Points, kSummary, kJson, OfSummary<&Summary::largestLoss>()},
    {"time_in_trade_seconds", Seconds, kSummary, kJson, OfSummary<&Summary::timeInTrade>()},
    // The report shows it; the JSON leaves it to the reader to divide.
    {"average_time_in_trade_seconds", Seconds, kSummary, 0,
     OfSummary<&Summary::averageTimeInTrade>()},

    {"win_rate", Fraction, kStatistics, kBoth, OfStatistics<&Statistics::winRate>()},
    {"profit_factor", Ratio, kStatistics, kBoth, OfStatistics<&Statistics::profitFactor>()},
    {"expectancy_points", Points, kStatistics, kBoth, OfStatistics<&Statistics::expectancy>()},
    {"gross_profit_points", Points, kStatistics, kJson, OfStatistics<&Statistics::grossProfit>()},
    {"gross_loss_points", Points, kStatistics, kJson, OfStatistics<&Statistics::grossLoss>()},
    {"average_win_points", Points, kStatistics, kBoth, OfStatistics<&Statistics::averageWin>()},
    {"average_loss_points", Points, kStatistics, kBoth, OfStatistics<&Statistics::averageLoss>()},
    {"largest_win_points", Points, kStatistics, kBoth, OfStatistics<&Statistics::largestWin>()},
    {"largest_loss_points", Points, kStatistics, kJson, OfStatistics<&Statistics::largestLoss>()},
    {"max_drawdown_points", Points, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdown.points;
     }},
    {"max_drawdown_start", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.maxDrawdown.start; }},
    {"max_drawdown_end", Time, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) { return t.maxDrawdown.end; }},
    {"longest_losing_run", Count, kStatistics, kBoth,
     OfStatistics<&Statistics::longestLosingRun>()},
    {"recovery_factor", Ratio, kStatistics, kBoth, OfStatistics<&Statistics::recoveryFactor>()},
    {"exposure", Fraction, kStatistics, kBoth, OfStatistics<&Statistics::exposure>()},
    {"longest_in_trade_seconds", Seconds, kStatistics, kBoth,
     OfStatistics<&Statistics::longestInTrade>()},
    {"refusals", Count, kStatistics, kBoth, OfStatistics<&Statistics::refusals>()},
    {"commission_points", Points, kStatistics, kBoth, OfStatistics<&Statistics::commission>()},

    // In money, each read in points. The total is the statistics' own, the
    // same sum as the summary's.
    {"total_money", InMoney, kStatistics, kBoth, OfStatistics<&Statistics::total>()},
    {"expectancy_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::expectancy>()},
    {"gross_profit_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::grossProfit>()},
    {"gross_loss_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::grossLoss>()},
    {"average_win_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::averageWin>()},
    {"average_loss_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::averageLoss>()},
    {"largest_win_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::largestWin>()},
    {"largest_loss_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::largestLoss>()},
    {"max_drawdown_money", InMoney, kStatistics, kBoth,
     [](const Summary& /*s*/, const Statistics& t) -> std::optional<double> {
       return t.maxDrawdown.points;
     }},
    {"commission_money", InMoney, kStatistics, kJson, OfStatistics<&Statistics::commission>()},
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
