/*
 * Turns finished replay results into output: aligned text for people, and CSV and JSON for
 * scripts. Each public function takes the stream and the results and only reads them, so they can
 * be called in any order; PrintStatistics is worded to continue the lines of PrintSummary. The
 * text functions round for display, while the CSV and JSON writers keep exact figures.
 * ReportContext carries the shared choices, and its point value decides throughout whether money
 * appears beside points. Orders are counted from zero inside and from one in everything written.
 */
#include "output/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "input/times/time_text.h"

namespace tarnvex::replay {
namespace {

// Zero is a buy and every other value reads as a sell, so a type outside the expected pair is not
// reported here.
const char* TypeName(int32_t type) { return type == 0 ? "buy" : "sell"; }

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
      // negative, count as below 0x20 and be escaped. With it, bytes from 0x80 up pass through
      // unchanged.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // An escape takes six characters and the terminator a seventh, so eight bytes are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no literal for infinity or NaN, so either becomes null and the document stays
// parseable.
std::string JsonNumber(double value) { return std::isfinite(value) ? Exact(value) : "null"; }

// Sorts a result into 1, -1 or 0 through the second argument. Anything strictly between -Epsilon
// and Epsilon counts as 0, so rounding noise around zero is not taken for a win or a loss. The
// return value is always true and carries no information.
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

// The quotes belong to the time alone: a missing time is the bare word null, not a quoted string.
std::string JsonTime(const std::optional<double>& time) {
  return time ? "\"" + FormatIsoTime(*time) + "\"" : "null";
}

// The first day of a period as a label: the date, or the month alone.
std::string PeriodLabel(double start, Period period) {
  // Cuts the formatted time by length: ten characters keep a date such as 2024-03-01, seven keep
  // 2024-03. This depends on FormatTime putting year, month and day first, with zeros filled in.
  return FormatTime(start).substr(0, period == Period::Month ? 7 : 10);
}

}  // namespace

// Writes one block per order: a heading, a row per event and a result line. An order that never
// opened gets its heading and a short note, then a blank line like the others.
void PrintEventTables(std::ostream& out, const ReportContext& context, const RunResult& run) {
  // The point size in the settings fixes how many decimals the prices get, so all orders in the
  // output share one precision.
  const int decimals = PriceDecimals(context.settings.params[PointSize]);
  for (std::size_t i = 0; i < run.orders.size(); ++i) {
    const OrderResult& order = run.orders[i];
    // A request time at or before kEarliestTime means no time was set, so words replace a date
    // that would mean nothing to the reader.
    out << "Order " << i + 1 << ": " << TypeName(order.type) << ", "
        << (order.requestTime <= kEarliestTime ? std::string("at the first price")
                                               : "from " + FormatTime(order.requestTime))
        << "\n";
    if (!order.opened) {
      out << "  not opened: no price at or after its time\n\n";
      continue;
    }
    // These widths are repeated in the row written for each event below; change both together or
    // the columns drift apart. The last column is not padded.
    out << "  " << Pad("time", 25) << Pad("event", 36) << Pad("price", 14) << Pad("stop loss", 26)
        << Pad("take profit", 26) << "profit\n";
    for (const Event& event : order.events) {
      // The cells start empty and each kind fills in what it has. An opening event matches neither
      // branch, so its stop, target and profit stay blank.
      std::string what = EventKindName(event.kind);
      std::string stop;
      std::string target;
      std::string profit;
      std::string note;
      // A refused change is laid out like an accepted one, old level to new level, so the reader
      // sees what was attempted. Only the note with the refusal's name, placed after the profit,
      // tells them apart apart from the event's own name.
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
        // A close changes no levels, so only the old pair is shown, without an arrow.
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
    // Money gives an empty result when there is no amount to show, and the brackets are then left
    // out entirely.
    if (const auto money = Money(order.profit, context.money)) {
      out << " (" << MoneyText(*money, context.money.currency) << ")";
    }
    // The commission is mentioned only when there was one; the profit printed before it is
    // described as already being after that cost.
    if (order.commission != 0) {
      out << " after a commission of " << Tenth(order.commission);
    }
    out << ", " << CloseReasonName(order.reason) << ", in trade "
        << FormatDuration(order.closeTime - order.openTime);
    if (order.refusals > 0) {
      out << ", " << order.refusals << " modification" << (order.refusals == 1 ? "" : "s")
          << " refused";
    }
    out << "\n\n";
  }
}

// Prints the short block of totals under a title the caller chooses. The labels are padded by hand
// to the same width as those in PrintStatistics, so the two blocks line up when printed one after
// the other.
void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title) {
  out << title << "\n";
  out << "  orders           " << summary.orders << " (" << summary.wins << " won, "
      << summary.losses << " lost, " << summary.flat << " even)";
  if (summary.notOpened > 0) {
    out << "; " << summary.notOpened << " never opened";
  }
  out << "\n";
  out << "  total points     " << Points(summary.totalPoints) << "\n";
  out << "  average points   " << Points(summary.averagePoints) << "\n";
  // The stored figure is shown only if some order lost; without losses the word none replaces it.
  // WriteJson makes no such distinction and writes the number as it stands.
  out << "  largest loss     " << (summary.losses > 0 ? Points(summary.largestLoss) : "none")
      << "\n";
  out << "  time in trade    " << FormatDuration(summary.timeInTrade) << " in all, "
      << FormatDuration(summary.averageTimeInTrade) << " on average\n";
}

// Prints the figures in a fixed order, then the broker's rules that are in force, then the table
// by exit reason and the optional table by period. Optional figures print as none, and money
// appears only with a point value.
void PrintStatistics(std::ostream& out, const ReportContext& context, const LabelledRun& run) {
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
  // Keeps a figure that does not exist, such as the average win when nothing won, distinct from
  // one that is zero.
  const auto figure = [&](const std::optional<double>& value) {
    return value ? points(*value) : std::string("none");
  };
  // With a point value set, the result of Money is dereferenced directly here and in the tables
  // below. That relies on Money returning an amount whenever the unit has a point value; a change
  // there must keep this true.
  if (unit.pointValue) {
    out << "  total money      " << MoneyText(*Money(s.total, unit), unit.currency);
    if (s.expectancy) {
      out << ", on average " << MoneyText(*Money(*s.expectancy, unit), unit.currency);
    }
    out << "\n";
  }
  out << "  win rate         " << Percent(s.winRate);
  if (s.orders > 0) {
    out << " (" << s.wins << " of " << s.orders << ")";
  }
  out << "\n";
  // The gross loss is negated for display: a stored 40 is passed on as -40. StatisticsJson writes
  // the same field without the change of sign.
  out << "  profit factor    " << Ratio(s.profitFactor) << " (won " << points(s.grossProfit)
      << ", lost " << points(-s.grossLoss) << ")\n";
  out << "  average win      " << figure(s.averageWin) << "\n";
  out << "  average loss     " << figure(s.averageLoss) << "\n";
  out << "  largest win      " << figure(s.largestWin) << "\n";
  // A drawdown is a size, so Tenth and MoneySize are used here in place of the signed Points and
  // MoneyText.
  out << "  max drawdown     " << Tenth(s.maxDrawdown.points);
  if (const auto money = Money(s.maxDrawdown.points, unit)) {
    out << " (" << MoneySize(*money, unit.currency) << ")";
  }
  // The dates need both ends; with either one missing, only the size is printed.
  if (s.maxDrawdown.start && s.maxDrawdown.end) {
    out << ", from " << FormatTime(*s.maxDrawdown.start) << " to "
        << FormatTime(*s.maxDrawdown.end);
  }
  out << "\n";
  out << "  losses in a row  " << s.longestLosingRun << " at most\n";
  out << "  recovery factor  " << Ratio(s.recoveryFactor) << "\n";
  out << "  exposure         " << Percent(s.exposure) << (s.exposure ? " of the time" : "") << "\n";
  out << "  longest in trade "
      << (s.longestInTrade ? FormatDuration(*s.longestInTrade) : std::string("none")) << "\n";
  const BrokerRules& broker = context.broker;
  // Depends on the rule being set, not on the count, so a run with the rule and no refusals still
  // reports 0 modifications refused.
  if (broker.minStopDistance) {
    out << "  refused          " << s.refusals << " modification" << (s.refusals == 1 ? "" : "s")
        << " (a minimum stop distance of " << Tenth(*broker.minStopDistance) << " points)\n";
  }
  if (broker.slippage != 0) {
    out << "  slippage         " << Tenth(broker.slippage)
        << " points on stop losses and close actions\n";
  }
  if (broker.commission != 0) {
    out << "  commission       " << Tenth(s.commission) << " points in all, "
        << Tenth(broker.commission) << " an order\n";
  }

  // One flag steers both the headings and the rows of the two tables below. If they tested
  // different conditions, the columns would no longer match.
  const bool money = unit.pointValue.has_value();
  // The space belongs to the currency, so a heading reads "total USD" with one and plain "total"
  // without.
  const std::string currency = unit.currency.empty() ? "" : " " + unit.currency;
  out << "  by exit reason\n    " << Pad("reason", 28) << Pad("orders", 8) << Pad("total", 11)
      << (money ? Pad("average", 11) + Pad("total" + currency, 16) + "average" + currency
                : std::string("average"))
      << "\n";
  for (const ReasonRow& row : s.byReason) {
    out << "    " << Pad(CloseReasonName(row.reason), 28) << Pad(std::to_string(row.orders), 8)
        << Pad(Points(row.total), 11);
    const std::string average = row.average ? Points(*row.average) : "none";
    // The amounts are printed with an empty currency because the heading already names it.
    if (money) {
      out << Pad(average, 11) << Pad(MoneyText(*Money(row.total, unit), {}), 16)
          << (row.average ? MoneyText(*Money(*row.average, unit), {}) : "none");
    } else {
      out << average;
    }
    out << "\n";
  }

  // The rows are worked out here from the run's orders, through the equity curve, and are not
  // stored in the statistics. WriteJson makes the same calls, so both outputs group orders alike.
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

// Prints a row for each order and one for the totals, with a column per path. The spread is the
// highest result less the lowest: 12.0 and -3.5 give 15.5, and the row is marked because one path
// wins and another loses.
void PrintPathSensitivity(std::ostream& out, const std::vector<LabelledRun>& runs) {
  // Beyond having nothing to print, an empty list would break the calls to front() below.
  if (runs.empty()) {
    return;
  }
  out << "Sensitivity to the path inside a bar (profit in points)\n  " << Pad("order", 12);
  for (const LabelledRun& run : runs) {
    out << Pad(run.label, 13);
  }
  out << Pad("spread", 10) << "\n";
  const auto row = [&](const std::string& name, const std::vector<double>& values) {
    out << "  " << Pad(name, 12);
    // The two start at opposite ends so that the first value replaces both. Starting both at 0
    // would also work for the test below, but these would then not be the true extremes.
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
    // Needs a real loss and a real win. A result within Epsilon of zero has sign 0, so a path that
    // breaks even beside one that wins does not set the mark.
    if (lowest < 0 && highest > 0) {
      out << "SIGN CHANGES";
    }
    out << "\n";
  };
  // The first run supplies the number of orders, their types and whether they opened. Every run
  // must therefore hold the same orders in the same sequence, or the indexing below reads the
  // wrong order or past the end.
  const std::size_t orders = runs.front().result.orders.size();
  for (std::size_t i = 0; i < orders; ++i) {
    if (!runs.front().result.orders[i].opened) {
      continue;
    }
    std::vector<double> values;
    values.reserve(runs.size());
    for (const LabelledRun& run : runs) {
      values.push_back(run.result.orders[i].profit);
    }
    row("#" + std::to_string(i + 1) + " " + TypeName(runs.front().result.orders[i].type), values);
  }
  std::vector<double> totals;
  totals.reserve(runs.size());
  for (const LabelledRun& run : runs) {
    totals.push_back(run.result.summary.totalPoints);
  }
  // The totals pass through the same code as the orders, so their spread comes from the totals
  // themselves and is not the sum of the spreads above.
  row("total", totals);
}

// Writes one row per event, repeating the path, order number and type so that each row can be read
// alone. An order without events leaves no trace. There are 13 columns, or 14 with a point value.
void WriteEventsCsv(std::ostream& out, const std::vector<LabelledRun>& runs,
                    const MoneyUnit& money) {
  out << "path,order,type,time,event,reason,by,price,old_stop_loss,old_take_profit,"
         "new_stop_loss,new_take_profit,profit_points"
      << (money.pointValue ? ",profit_money\n" : "\n");
  for (const LabelledRun& run : runs) {
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      const OrderResult& order = run.result.orders[i];
      for (const Event& event : order.events) {
        // The reason column serves two kinds of event: why an order closed or why a change was
        // refused. For other kinds it is empty.
        out << run.label << ',' << i + 1 << ',' << TypeName(order.type) << ','
            << FormatIsoTime(event.time) << ',' << EventKindName(event.kind) << ','
            << (event.kind == EventKind::Close     ? CloseReasonName(event.reason)
                : event.kind == EventKind::Refused ? RefusalName(event.refusal)
                                                   : "")
            << ',' << event.by << ',' << Exact(event.price) << ',';
        // An opening has no levels or profit here. The comma after the price is already written,
        // so five empty fields need four more commas, and the money column needs a fifth. Adding a
        // column means changing these strings too.
        if (event.kind == EventKind::Open) {
          out << (money.pointValue ? ",,,,,\n" : ",,,,\n");
          continue;
        }
        out << Exact(event.oldStopLoss) << ',' << Exact(event.oldTakeProfit) << ','
            << Exact(event.newStopLoss) << ',' << Exact(event.newTakeProfit) << ','
            << Exact(event.profit);
        if (const auto value = Money(event.profit, money)) {
          out << ',' << Exact(*value);
        }
        out << '\n';
      }
    }
  }
}

// Builds the document by hand, piece by piece, without a JSON library. Each list element writes
// its separator before itself, so no trailing comma can arise. Optional parts are left out as
// whole keys, so readers must allow for their absence.
void WriteJson(std::ostream& out, const ReportContext& context,
               const std::vector<LabelledRun>& runs) {
  out << "{\n  \"prices\": " << JsonString(context.pricesFile) << ",\n  \"kind\": \""
      << (context.kind == PriceKind::Ticks ? "ticks" : "bars") << "\",\n  ";
  // A null pointer drops the key, which differs from a count of 0. The count is written from its
  // own field, not from the length of the list of rows.
  if (context.skipped != nullptr) {
    out << R"("skipped_rows": {"count": )" << context.skipped->count << R"(, "first": [)";
    for (std::size_t i = 0; i < context.skipped->first.size(); ++i) {
      const InputError& row = context.skipped->first[i];
      out << (i == 0 ? "" : ", ") << R"({"line": )" << row.line() << R"(, "column": )"
          << row.column() << R"(, "message": )" << JsonString(row.message()) << "}";
    }
    out << "]},\n  ";
  }
  out << "\"settings\": {";
  bool first = true;
  // The settings come from the shared table, so one added there appears here with no change to
  // this function.
  for (const SettingInfo& setting : AllSettings()) {
    out << (first ? "" : ", ") << "\"" << setting.name
        << "\": " << JsonNumber(ReadSetting(context.settings, setting));
    first = false;
  }
  const BrokerRules& broker = context.broker;
  out << "},\n  \"broker\": {\"min_stop_distance\": " << JsonFigure(broker.minStopDistance)
      << ", \"slippage\": " << JsonNumber(broker.slippage)
      << ", \"commission\": " << JsonNumber(broker.commission)
      << "},\n  \"point_value\": " << JsonFigure(context.money.pointValue) << ", \"currency\": "
      << (context.money.pointValue ? JsonString(context.money.currency) : "null");
  // Each run is self-contained: totals, statistics, reasons, the optional breakdown and then the
  // orders with their events.
  out << ",\n  \"runs\": [";
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const LabelledRun& run = runs[r];
    const Summary& s = run.result.summary;
    out << (r == 0 ? "" : ",") << "\n    {\"path\": " << JsonString(run.label)
        << ", \"prices\": " << run.result.prices << ",\n     \"summary\": {\"orders\": " << s.orders
        << ", \"not_opened\": " << s.notOpened << ", \"wins\": " << s.wins
        << ", \"losses\": " << s.losses << ", \"flat\": " << s.flat
        << ", \"total_points\": " << JsonNumber(s.totalPoints)
        << ", \"average_points\": " << JsonNumber(s.averagePoints)
        << ", \"largest_loss\": " << JsonNumber(s.largestLoss)
        << ", \"time_in_trade_seconds\": " << JsonNumber(s.timeInTrade)
        << "},\n     \"statistics\": {" << StatisticsJson(run.statistics, context.money)
        << "},\n     \"by_exit_reason\": [";
    for (std::size_t k = 0; k < run.statistics.byReason.size(); ++k) {
      const ReasonRow& row = run.statistics.byReason[k];
      out << (k == 0 ? "" : ", ") << R"({"reason": ")" << CloseReasonName(row.reason)
          << R"(", "orders": )" << row.orders << ", \"total_points\": " << JsonNumber(row.total)
          << ", \"average_points\": " << JsonFigure(row.average);
      // The average can be missing even when the total has a value, so it is tested on its own
      // before conversion.
      if (const auto money = Money(row.total, context.money)) {
        out << ", \"total_money\": " << JsonNumber(*money) << ", \"average_money\": "
            << JsonFigure(row.average ? Money(*row.average, context.money) : std::nullopt);
      }
      out << "}";
    }
    out << "]";
    if (context.breakdown) {
      const Period period = *context.breakdown;
      out << ",\n     \"breakdown\": {\"period\": \"" << PeriodName(period) << R"(", "rows": [)";
      bool firstRow = true;
      for (const PeriodRow& row : Breakdown(EquityCurve(run.result.orders), period)) {
        out << (firstRow ? "" : ", ") << R"({"start": ")" << FormatIsoTime(row.start)
            << R"(", "orders": )" << row.orders << ", \"wins\": " << row.wins
            << ", \"total_points\": " << JsonNumber(row.total)
            << ", \"drawdown_points\": " << JsonNumber(row.drawdown);
        // The drawdown is dereferenced without a test of its own, since it uses the same unit that
        // has just produced an amount for the total.
        if (const auto money = Money(row.total, context.money)) {
          out << ", \"total_money\": " << JsonNumber(*money)
              << ", \"drawdown_money\": " << JsonNumber(*Money(row.drawdown, context.money));
        }
        out << "}";
        firstRow = false;
      }
      out << "]}";
    }
    out << ",\n     \"orders\": [";
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      const OrderResult& o = run.result.orders[i];
      out << (i == 0 ? "" : ",") << "\n      {\"order\": " << i + 1 << R"(, "type": ")"
          << TypeName(o.type) << R"(", "opened": )" << (o.opened ? "true" : "false");
      // An order that never opened has only its number, type and the false flag; times, prices and
      // events exist only for opened ones.
      if (o.opened) {
        out << R"(, "open_time": ")" << FormatIsoTime(o.openTime) << R"(", "open_price": )"
            << JsonNumber(o.openPrice) << R"(, "close_time": ")" << FormatIsoTime(o.closeTime)
            << R"(", "close_price": )" << JsonNumber(o.closePrice) << R"(, "close_reason": ")"
            << CloseReasonName(o.reason) << R"(", "profit_points": )" << JsonNumber(o.profit)
            << ", \"modifications\": " << o.modifications
            << ", \"commission_points\": " << JsonNumber(o.commission)
            << ", \"refusals\": " << o.refusals;
        if (const auto money = Money(o.profit, context.money)) {
          out << ", \"profit_money\": " << JsonNumber(*money);
        }
        out << ", \"events\": [";
        for (std::size_t e = 0; e < o.events.size(); ++e) {
          const Event& ev = o.events[e];
          out << (e == 0 ? "" : ", ") << R"({"time": ")" << FormatIsoTime(ev.time)
              << R"(", "event": ")" << EventKindName(ev.kind) << R"(", "price": )"
              << JsonNumber(ev.price);
          // A refused event passes through this block and the one for its reason below, so it has
          // both the levels and the cause. A close gives its reason but no levels, unlike in the
          // text table and the CSV.
          if (ev.kind == EventKind::Modify || ev.kind == EventKind::Refused) {
            out << R"(, "by": ")" << ev.by << R"(", "old_stop_loss": )"
                << JsonNumber(ev.oldStopLoss)
                << ", \"old_take_profit\": " << JsonNumber(ev.oldTakeProfit)
                << ", \"new_stop_loss\": " << JsonNumber(ev.newStopLoss)
                << ", \"new_take_profit\": " << JsonNumber(ev.newTakeProfit);
          }
          if (ev.kind == EventKind::Close) {
            out << R"(, "reason": ")" << CloseReasonName(ev.reason) << "\"";
          }
          if (ev.kind == EventKind::Refused) {
            out << R"(, "reason": ")" << RefusalName(ev.refusal) << "\"";
          }
          // An opening has no profit field at all, matching the empty cells in the CSV.
          if (ev.kind != EventKind::Open) {
            out << ", \"profit_points\": " << JsonNumber(ev.profit);
            if (const auto money = Money(ev.profit, context.money)) {
              out << ", \"profit_money\": " << JsonNumber(*money);
            }
          }
          out << "}";
        }
        out << "]";
      }
      out << "}";
    }
    out << "\n     ]}";
  }
  out << "\n  ]\n}\n";
}

// The text starts without a comma and ends without one, so the caller supplies the braces and any
// separator. Fields in points are present whatever the unit; the money fields are added at the end
// only with a point value.
std::string StatisticsJson(const Statistics& s, const MoneyUnit& money) {
  std::string out = "\"win_rate\": " + JsonFigure(s.winRate) +
                    ", \"profit_factor\": " + JsonFigure(s.profitFactor) +
                    ", \"expectancy_points\": " + JsonFigure(s.expectancy) +
                    ", \"gross_profit_points\": " + JsonNumber(s.grossProfit) +
                    ", \"gross_loss_points\": " + JsonNumber(s.grossLoss) +
                    ", \"average_win_points\": " + JsonFigure(s.averageWin) +
                    ", \"average_loss_points\": " + JsonFigure(s.averageLoss) +
                    ", \"largest_win_points\": " + JsonFigure(s.largestWin) +
                    ", \"largest_loss_points\": " + JsonFigure(s.largestLoss) +
                    ", \"max_drawdown_points\": " + JsonNumber(s.maxDrawdown.points) +
                    ", \"max_drawdown_start\": " + JsonTime(s.maxDrawdown.start) +
                    ", \"max_drawdown_end\": " + JsonTime(s.maxDrawdown.end) +
                    ", \"longest_losing_run\": " + std::to_string(s.longestLosingRun) +
                    ", \"recovery_factor\": " + JsonFigure(s.recoveryFactor) +
                    ", \"exposure\": " + JsonFigure(s.exposure) +
                    ", \"longest_in_trade_seconds\": " + JsonFigure(s.longestInTrade) +
                    ", \"refusals\": " + std::to_string(s.refusals) +
                    ", \"commission_points\": " + JsonNumber(s.commission);
  if (money.pointValue) {
    // Taking an optional lets one helper serve both kinds of field: a plain number such as the
    // total converts by itself, and a missing average stays missing and is not converted as zero.
    const auto inMoney = [&](const std::optional<double>& points) {
      return JsonFigure(points ? Money(*points, money) : std::nullopt);
    };
    out += ", \"total_money\": " + inMoney(s.total) +
           ", \"expectancy_money\": " + inMoney(s.expectancy) +
           ", \"gross_profit_money\": " + inMoney(s.grossProfit) +
           ", \"gross_loss_money\": " + inMoney(s.grossLoss) +
           ", \"average_win_money\": " + inMoney(s.averageWin) +
           ", \"average_loss_money\": " + inMoney(s.averageLoss) +
           ", \"largest_win_money\": " + inMoney(s.largestWin) +
           ", \"largest_loss_money\": " + inMoney(s.largestLoss) +
           ", \"max_drawdown_money\": " + inMoney(s.maxDrawdown.points) +
           ", \"commission_money\": " + inMoney(s.commission);
  }
  return out;
}

// Writes the profit of each closed order with the running total and drawdown at that moment. Each
// run has its own curve, so the running figures start afresh when the path changes.
void WriteEquityCsv(std::ostream& out, const ReportContext& context,
                    const std::vector<LabelledRun>& runs) {
  const MoneyUnit& money = context.money;
  out << "path,time,order,profit_points,cumulative_points,drawdown_points"
      << (money.pointValue ? ",profit_money,cumulative_money,drawdown_money\n" : "\n");
  for (const LabelledRun& run : runs) {
    for (const EquityPoint& point : EquityCurve(run.result.orders)) {
      // The curve keeps the order's index from zero; adding one makes it match the numbers in the
      // other outputs. Rows follow the curve, so these numbers need not ascend.
      out << run.label << ',' << FormatIsoTime(point.time) << ',' << point.order + 1 << ','
          << Exact(point.profit) << ',' << Exact(point.cumulative) << ',' << Exact(point.drawdown);
      if (money.pointValue) {
        out << ',' << Exact(*Money(point.profit, money)) << ','
            << Exact(*Money(point.cumulative, money)) << ','
            << Exact(*Money(point.drawdown, money));
      }
      out << '\n';
    }
  }
}

}  // namespace tarnvex::replay
