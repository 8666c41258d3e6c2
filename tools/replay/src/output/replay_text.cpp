#include "output/replay_text.h"

#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/numbers.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// The answer comes back through sign: 1, -1, or 0 for anything closer to zero than Epsilon, so
// that rounding noise does not count as a win or a loss.
bool Sign(double points, int& sign) {
  sign = points >= Epsilon ? 1 : points <= -Epsilon ? -1 : 0;
  return true;
}

// A size to a tenth without a sign: a drawdown, a distance.
std::string Tenth(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The first day of a period as a label: the date, or the month alone.
std::string PeriodLabel(double start, Period period) {
  // Relies on FormatTime beginning with the date as YYYY-MM-DD: ten characters give the day, seven
  // the year and month.
  return FormatTime(start).substr(0, period == Period::Month ? 7 : 10);
}

}  // namespace

void PrintEventTables(std::ostream& out, const RunContext& context, const RunResult& run) {
  const int decimals = PriceDecimals(context.settings.params[PointSize]);
  for (std::size_t i = 0; i < run.orders.size(); ++i) {
    const OrderResult& order = run.orders[i];
    out << "Order " << i + 1 << ": " << OrderTypeName(order.type) << ", "
        << (order.requestTime <= kEarliestTime ? std::string("at the first price")
                                               : "from " + FormatTime(order.requestTime))
        << "\n";
    if (!order.opened) {
      out << "  not opened: " << NotOpenedName(order.notOpened) << "\n\n";
      continue;
    }
    out << "  " << Pad("time", 25) << Pad("event", 36) << Pad("price", 14) << Pad("stop loss", 26)
        << Pad("take profit", 26) << "profit\n";
    for (const Event& event : order.events) {
      std::string what = EventKindName(event.kind);
      std::string stop;
      std::string target;
      std::string profit;
      std::string note;
      if (event.kind == EventKind::Modify || event.kind == EventKind::Refused) {
        what += std::string(" (") + event.by + ")";
        stop = Price(event.oldStopLoss, decimals) + " -> " + Price(event.newStopLoss, decimals);
        target =
            Price(event.oldTakeProfit, decimals) + " -> " + Price(event.newTakeProfit, decimals);
        profit = Points(event.profit);
        if (event.kind == EventKind::Refused) {
          note = std::string("  ") + RefusalName(event.refusal);
        }
      } else if (event.kind == EventKind::Close) {
        what += std::string(": ") + CloseReasonName(event.reason);
        stop = Price(event.oldStopLoss, decimals);
        target = Price(event.oldTakeProfit, decimals);
        profit = Points(event.profit);
      }
      out << "  " << Pad(FormatTime(event.time), 25) << Pad(what, 36)
          << Pad(Price(event.price, decimals), 14) << Pad(stop, 26) << Pad(target, 26) << profit
          << note << "\n";
    }
    out << "  result: " << Points(order.profit) << " points";
    if (const auto money = Money(order.profit, context.money)) {
      out << " (" << MoneyText(*money, context.money.currency) << ")";
    }
    if (order.commission != 0) {
      out << " after a commission of " << Tenth(order.commission);
    }
    out << ", " << CloseReasonName(order.reason) << ", in trade "
        << FormatDuration(order.closeTime - order.openTime);
    if (order.refusals > 0) {
      out << ", " << order.refusals << " modification" << (order.refusals == 1 ? "" : "s")
          << " refused";
    }
    const auto excursion = [&](double points, double time) {
      out << Points(points);
      if (const auto money = Money(points, context.money)) {
        out << " (" << MoneyText(*money, context.money.currency) << ")";
      }
      out << " at " << FormatTime(time);
    };
    out << "\n  excursions before the commission: adverse ";
    excursion(order.maePoints, order.maeTime);
    out << ", favourable ";
    excursion(order.mfePoints, order.mfeTime);
    out << "\n\n";
  }
}

// A figure's line: its words from the table of figures, in the column the
// values start at.
std::string Heading(std::string_view figure) {
  return "  " + Pad(std::string(FindFigure(figure)->label), 17);
}

void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title) {
  out << title << "\n";
  out << Heading("orders") << summary.orders << " (" << summary.wins << " won, " << summary.losses
      << " lost, " << summary.flat << " even)";
  if (summary.notOpened > 0) {
    out << "; " << summary.notOpened << " never opened";
    if (summary.notOpenedMaxOpen > 0) {
      out << " (" << summary.notOpenedMaxOpen << " for max open)";
    }
  }
  out << "\n";
  out << Heading("total_points") << Points(summary.totalPoints) << "\n";
  out << Heading("average_points") << Points(summary.averagePoints) << "\n";
  out << Heading("largest_loss") << (summary.losses > 0 ? Points(summary.largestLoss) : "none")
      << "\n";
  out << Heading("time_in_trade_seconds") << FormatDuration(summary.timeInTrade) << " in all, "
      << FormatDuration(summary.averageTimeInTrade) << " on average\n";
}

void PrintStatistics(std::ostream& out, const RunContext& context, const Run& run) {
  const Statistics& s = run.statistics;
  const MoneyUnit& unit = context.money;
  // Points, with money beside them when a point value is given.
  const auto points = [&](double value) {
    std::string text = Points(value);
    if (const auto money = Money(value, unit)) {
      text += " (" + MoneyText(*money, unit.currency) + ")";
    }
    return text;
  };
  const auto figure = [&](const std::optional<double>& value) {
    return value ? points(*value) : std::string("none");
  };
  if (unit.pointValue) {
    out << Heading("total_money") << MoneyText(*Money(s.total, unit), unit.currency);
    if (s.expectancy) {
      out << ", on average " << MoneyText(*Money(*s.expectancy, unit), unit.currency);
    }
    out << "\n";
  }
  out << Heading("win_rate") << Percent(s.winRate);
  if (s.orders > 0) {
    out << " (" << s.wins << " of " << s.orders << ")";
  }
  out << "\n";
  out << Heading("profit_factor") << Ratio(s.profitFactor) << " (won " << points(s.grossProfit)
      << ", lost " << points(-s.grossLoss) << ")\n";
  out << Heading("average_win_points") << figure(s.averageWin) << "\n";
  out << Heading("average_loss_points") << figure(s.averageLoss) << "\n";
  out << Heading("largest_win_points") << figure(s.largestWin) << "\n";
  const auto drawdown = [&](std::string_view name, const Drawdown& d) {
    out << Heading(name) << Tenth(d.points);
    if (const auto money = Money(d.points, unit)) {
      out << " (" << MoneySize(*money, unit.currency) << ")";
    }
    if (d.start && d.end) {
      out << ", from " << FormatTime(*d.start) << " to " << FormatTime(*d.end);
    }
    out << "\n";
  };
  drawdown("max_drawdown_points", s.maxDrawdown);
  if (s.maxDrawdownMtm) {
    drawdown("max_drawdown_mtm_points", *s.maxDrawdownMtm);
  }
  out << Heading("longest_losing_run") << s.longestLosingRun << " at most\n";
  out << Heading("recovery_factor") << Ratio(s.recoveryFactor) << "\n";
  out << Heading("sqn") << Ratio(s.sqn) << "\n";
  if (unit.balance) {
    out << Heading("sharpe") << Ratio(s.returns.sharpe) << ", " << FindFigure("sortino")->label
        << " " << Ratio(s.returns.sortino) << " (daily, x sqrt " << Exact(unit.periodsPerYear)
        << ")\n";
    out << Heading("cagr") << Percent(s.returns.cagr) << ", " << FindFigure("calmar")->label << " "
        << Ratio(s.returns.calmar) << " (on " << MoneySize(*unit.balance, unit.currency) << ")\n";
  }
  out << Heading("exposure") << Percent(s.exposure) << (s.exposure ? " of the time" : "") << "\n";
  out << Heading("longest_in_trade_seconds")
      << (s.longestInTrade ? FormatDuration(*s.longestInTrade) : std::string("none")) << "\n";
  const BrokerRules& broker = context.broker;
  if (broker.minStopDistance) {
    out << Heading("refusals") << s.refusals << " modification" << (s.refusals == 1 ? "" : "s")
        << " (a minimum stop distance of " << Tenth(*broker.minStopDistance) << " points)\n";
  }
  if (broker.slippage != 0) {
    out << "  slippage         " << Tenth(broker.slippage)
        << " points on stop losses and close actions\n";
  }
  if (broker.commission != 0) {
    out << Heading("commission_points") << Tenth(s.commission) << " points in all, "
        << Tenth(broker.commission) << " an order\n";
  }

  const bool money = unit.pointValue.has_value();
  const std::string currency = unit.currency.empty() ? "" : " " + unit.currency;
  out << "  by exit reason\n    " << Pad("reason", 28) << Pad("orders", 8) << Pad("total", 11)
      << (money ? Pad("average", 11) + Pad("total" + currency, 16) + "average" + currency
                : std::string("average"))
      << "\n";
  for (const ReasonRow& row : s.byReason) {
    if (!ShownReason(row)) {
      continue;
    }
    out << "    " << Pad(CloseReasonName(row.reason), 28) << Pad(std::to_string(row.orders), 8)
        << Pad(Points(row.total), 11);
    const std::string average = row.average ? Points(*row.average) : "none";
    if (money) {
      out << Pad(average, 11) << Pad(MoneyText(*Money(row.total, unit), {}), 16)
          << (row.average ? MoneyText(*Money(*row.average, unit), {}) : "none");
    } else {
      out << average;
    }
    out << "\n";
  }

  if (context.breakdown) {
    const Period period = *context.breakdown;
    out << "  by " << PeriodName(period)
        << (period == Period::Week ? " (from Monday, UTC)\n    " : " (UTC)\n    ")
        << Pad(PeriodName(period), 12) << Pad("orders", 8) << Pad("won", 8) << Pad("total", 11)
        << (money ? Pad("drawdown", 11) + Pad("total" + currency, 16) + "drawdown" + currency
                  : std::string("drawdown"))
        << "\n";
    for (const PeriodRow& row : Breakdown(EquityCurve(run.result.orders), period)) {
      out << "    " << Pad(PeriodLabel(row.start, period), 12) << Pad(std::to_string(row.orders), 8)
          << Pad(std::to_string(row.wins), 8) << Pad(Points(row.total), 11);
      if (money) {
        out << Pad(Tenth(row.drawdown), 11) << Pad(MoneyText(*Money(row.total, unit), {}), 16)
            << MoneySize(*Money(row.drawdown, unit), {});
      } else {
        out << Tenth(row.drawdown);
      }
      out << "\n";
    }
  }
}

// Compares the runs order by order, so all of them must hold the same orders in the same sequence.
void PrintPathSensitivity(std::ostream& out, const std::vector<Run>& runs) {
  if (runs.empty()) {
    return;
  }
  out << "Sensitivity to the path inside a bar (profit in points)\n  " << Pad("order", 12);
  for (const Run& run : runs) {
    out << Pad(run.label, 13);
  }
  out << Pad("spread", 10) << "\n";
  // Needs at least one value, because the extremes start from the first.
  const auto row = [&](const std::string& name, const std::vector<double>& values) {
    out << "  " << Pad(name, 12);
    // The signs start at the opposite ends, so the first value replaces both. Profits of 12.0, 0.0
    // and -3.5 give lowest -1, highest 1 and a spread of 15.5, and the row is marked; 12.0 and 0.0
    // give 0 and 1, and it is not.
    int lowest = 1;
    int highest = -1;
    double low = values.front();
    double high = values.front();
    for (double value : values) {
      int sign = 0;
      Sign(value, sign);
      lowest = std::min(lowest, sign);
      highest = std::max(highest, sign);
      low = std::min(low, value);
      high = std::max(high, value);
      out << Pad(Points(value), 13);
    }
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.1f", high - low);
    out << Pad(spread, 10);
    if (lowest < 0 && highest > 0) {
      out << "SIGN CHANGES";
    }
    out << "\n";
  };
  // The first run decides how many rows there are and which orders are left out as never opened.
  // The others are read at the same index, and a skipped order leaves a gap in the numbering.
  const std::size_t orders = runs.front().result.orders.size();
  for (std::size_t i = 0; i < orders; ++i) {
    if (!runs.front().result.orders[i].opened) {
      continue;
    }
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Run& run : runs) {
      values.push_back(run.result.orders[i].profit);
    }
    row("#" + std::to_string(i + 1) + " " + OrderTypeName(runs.front().result.orders[i].type),
        values);
  }
  // The totals come from each run's summary, not from adding up the rows above.
  std::vector<double> totals;
  totals.reserve(runs.size());
  for (const Run& run : runs) {
    totals.push_back(run.result.summary.totalPoints);
  }
  row("total", totals);
}
void WriteText(std::ostream& out, const ReplayResult& result, bool summaryOnly) {
  const std::vector<Run>& runs = result.runs;
  // The currency is the trader's text: printed escaped, as every echo.
  RunContext context = result.context;
  context.money.currency = QuoteName(context.money.currency);
  for (const Run& run : runs) {
    // The path is named only when there are several: a single run is headed just "Summary".
    const std::string title = runs.size() > 1 ? " (path " + run.label + ")" : "";
    if (!summaryOnly) {
      if (runs.size() > 1) {
        out << "==== path " << run.label << "\n\n";
      }
      PrintEventTables(out, context, run.result);
    }
    PrintSummary(out, run.result.summary, "Summary" + title);
    PrintStatistics(out, context, run);
    out << "\n";
  }
  // Printed for a summary-only report too, since it compares whole runs; with one run there is
  // nothing to compare.
  if (runs.size() > 1) {
    PrintPathSensitivity(out, runs);
  }
}

}  // namespace tarnvex::replay
