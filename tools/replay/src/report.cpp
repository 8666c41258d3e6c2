/*
 * Renders replay runs in three forms: text for reading, CSV with one row per event, and JSON with
 * the settings and each run in full. The runs arrive complete, and each printer walks them in
 * order without changing them. Readable text goes through Points, Price and Pad, which round and
 * align, while CSV and JSON take prices and points from Exact so that no digits are lost. Orders
 * are numbered from 1, by their place in the run.
 */
#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "time_text.h"

namespace tarnvex::replay {
namespace {

const char* TypeName(int32_t type) { return type == 0 ? "buy" : "sell"; }

// A level within Epsilon of zero counts as not set and reads none. NaN fails both comparisons and
// so goes to the number format, not to none.
std::string Price(double price, int decimals) {
  if (!(price > -Epsilon && price < Epsilon) || !std::isfinite(price)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, price);
    return text;
  }
  return "none";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // The cast below keeps bytes from 0x80 up, which are negative where char is signed, from being
  // taken for control characters.
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no way to write NaN or infinity, so they become null.
std::string JsonNumber(double value) { return std::isfinite(value) ? Exact(value) : "null"; }

const char* EventName(const Event& event) {
  switch (event.kind) {
    case EventKind::Open:
      return "open";
    case EventKind::Modify:
      return "modify";
    case EventKind::Close:
      return "close";
  }
  return "?";
}

// Anything closer to zero than Epsilon counts as 0, so rounding noise is not taken for a win or a
// loss.
bool Sign(double points, int& sign) {
  sign = points >= Epsilon ? 1 : points <= -Epsilon ? -1 : 0;
  return true;
}

}  // namespace

std::string Points(double points) {
  // Rounded to a tenth, and a loss that rounds away shows as +0.0.
  double shown = std::round(points * 10) / 10;
  // For -0.04 round gives a negative zero, which compares equal to 0 but would print as -0.0;
  // assigning 0 drops its sign.
  if (shown == 0) {
    shown = 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f", shown);
  return text;
}

// Text already at the width comes back as it is, neither cut nor followed by a blank, so a column
// needs a width above its longest text. Length is counted in bytes, and a character of several
// bytes therefore gets less padding.
std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.append(width - text.size(), ' ');
  }
  return text;
}

// Multiplies the point size by ten until it is whole and gives one decimal more than the steps
// that took: 0.01 takes two and gives 3, while 1 takes none and gives 1. The tolerance absorbs
// binary rounding errors in the products, and the limit of 10 ends the loop for a size that does
// not become whole.
int PriceDecimals(double pointSize) {
  int decimals = 0;
  double scaled = pointSize;
  while (decimals < 10 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::fabs(scaled)) {
    scaled *= 10;
    ++decimals;
  }
  return decimals + 1;
}

std::string Exact(double value) {
  char text[64];
  // Gives the shortest text that reads back as the same double, whatever the locale: 0.1 stays
  // 0.1. No terminator is written, so the end comes from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

void PrintEventTables(std::ostream& out, const ReportContext& context, const RunResult& run) {
  const int decimals = PriceDecimals(context.settings.params[PointSize]);
  for (std::size_t i = 0; i < run.orders.size(); ++i) {
    const OrderResult& order = run.orders[i];
    out << "Order " << i + 1 << ": " << TypeName(order.type) << ", "
        << (order.requestTime <= kEarliestTime ? std::string("at the first price")
                                               : "from " + FormatTime(order.requestTime))
        << "\n";
    if (!order.opened) {
      out << "  not opened: no price at or after its time\n\n";
      continue;
    }
    out << "  " << Pad("time", 25) << Pad("event", 36) << Pad("price", 14) << Pad("stop loss", 26)
        << Pad("take profit", 26) << "profit\n";
    for (const Event& event : order.events) {
      std::string what = EventName(event);
      // An open event leaves these three columns blank. A modification shows each level as old and
      // new, while a close shows just the old pair.
      std::string stop;
      std::string target;
      std::string profit;
      if (event.kind == EventKind::Modify) {
        what += std::string(" (") + event.by + ")";
        stop = Price(event.oldStopLoss, decimals) + " -> " + Price(event.newStopLoss, decimals);
        target =
            Price(event.oldTakeProfit, decimals) + " -> " + Price(event.newTakeProfit, decimals);
        profit = Points(event.profit);
      } else if (event.kind == EventKind::Close) {
        what += std::string(": ") + CloseReasonName(event.reason);
        stop = Price(event.oldStopLoss, decimals);
        target = Price(event.oldTakeProfit, decimals);
        profit = Points(event.profit);
      }
      out << "  " << Pad(FormatTime(event.time), 25) << Pad(what, 36)
          << Pad(Price(event.price, decimals), 14) << Pad(stop, 26) << Pad(target, 26) << profit
          << "\n";
    }
    out << "  result: " << Points(order.profit) << " points, " << CloseReasonName(order.reason)
        << ", in trade " << FormatDuration(order.closeTime - order.openTime) << "\n\n";
  }
}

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
  // Without a lost order there is no loss to show, whatever largestLoss holds.
  out << "  largest loss     " << (summary.losses > 0 ? Points(summary.largestLoss) : "none")
      << "\n";
  out << "  time in trade    " << FormatDuration(summary.timeInTrade) << " in all, "
      << FormatDuration(summary.averageTimeInTrade) << " on average\n";
}

// Compares the runs order by order, one column per path. Orders are matched by index, so each run
// has to hold the same orders in the same sequence.
void PrintPathSensitivity(std::ostream& out, const std::vector<LabelledRun>& runs) {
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
    // These start reversed, so the first sign replaces both. With +5 and -3 they end at -1 and 1,
    // which is a sign change with a spread of 8.0; +5 and 0 end at 0 and 1, which is not.
    int lowest = 1;
    int highest = -1;
    // There is one value per run, and the early return on empty runs is what makes front valid
    // here.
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
  const std::size_t orders = runs.front().result.orders.size();
  for (std::size_t i = 0; i < orders; ++i) {
    // Only the first run is asked whether the order opened; if it did not, the line is left out
    // whatever the other runs hold.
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
  row("total", totals);
}

void WriteEventsCsv(std::ostream& out, const std::vector<LabelledRun>& runs) {
  out << "path,order,type,time,event,reason,by,price,old_stop_loss,old_take_profit,"
         "new_stop_loss,new_take_profit,profit_points\n";
  for (const LabelledRun& run : runs) {
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      const OrderResult& order = run.result.orders[i];
      for (const Event& event : order.events) {
        out << run.label << ',' << i + 1 << ',' << TypeName(order.type) << ','
            << FormatIsoTime(event.time) << ',' << EventName(event) << ','
            << (event.kind == EventKind::Close ? CloseReasonName(event.reason) : "") << ','
            << event.by << ',' << Exact(event.price) << ',';
        // The comma after the price is already out, so four more leave the last five fields empty.
        if (event.kind == EventKind::Open) {
          out << ",,,,\n";
          continue;
        }
        out << Exact(event.oldStopLoss) << ',' << Exact(event.oldTakeProfit) << ','
            << Exact(event.newStopLoss) << ',' << Exact(event.newTakeProfit) << ','
            << Exact(event.profit) << '\n';
      }
    }
  }
}

void WriteJson(std::ostream& out, const ReportContext& context,
               const std::vector<LabelledRun>& runs) {
  out << "{\n  \"prices\": " << JsonString(context.pricesFile) << ",\n  \"kind\": \""
      << (context.kind == PriceKind::Ticks ? "ticks" : "bars") << "\",\n  ";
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
  // Stands in for an index: it keeps the comma away from the first setting.
  bool first = true;
  for (const SettingInfo& setting : AllSettings()) {
    out << (first ? "" : ", ") << "\"" << setting.name
        << "\": " << JsonNumber(ReadSetting(context.settings, setting));
    first = false;
  }
  out << "},\n  \"runs\": [";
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
        << ", \"time_in_trade_seconds\": " << JsonNumber(s.timeInTrade) << "},\n     \"orders\": [";
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      const OrderResult& o = run.result.orders[i];
      out << (i == 0 ? "" : ",") << "\n      {\"order\": " << i + 1 << R"(, "type": ")"
          << TypeName(o.type) << R"(", "opened": )" << (o.opened ? "true" : "false");
      // An order that never opened ends after its opened member, so a reader must not expect
      // times, prices or events for it.
      if (o.opened) {
        out << R"(, "open_time": ")" << FormatIsoTime(o.openTime) << R"(", "open_price": )"
            << JsonNumber(o.openPrice) << R"(, "close_time": ")" << FormatIsoTime(o.closeTime)
            << R"(", "close_price": )" << JsonNumber(o.closePrice) << R"(, "close_reason": ")"
            << CloseReasonName(o.reason) << R"(", "profit_points": )" << JsonNumber(o.profit)
            << ", \"modifications\": " << o.modifications << ", \"events\": [";
        for (std::size_t e = 0; e < o.events.size(); ++e) {
          const Event& ev = o.events[e];
          out << (e == 0 ? "" : ", ") << R"({"time": ")" << FormatIsoTime(ev.time)
              << R"(", "event": ")" << EventName(ev) << R"(", "price": )" << JsonNumber(ev.price);
          // The members depend on the kind: a modification adds by and the old and new levels, a
          // close adds its reason, and both add the profit. An open event keeps just time, name
          // and price.
          if (ev.kind == EventKind::Modify) {
            out << R"(, "by": ")" << ev.by << R"(", "old_stop_loss": )"
                << JsonNumber(ev.oldStopLoss)
                << ", \"old_take_profit\": " << JsonNumber(ev.oldTakeProfit)
                << ", \"new_stop_loss\": " << JsonNumber(ev.newStopLoss)
                << ", \"new_take_profit\": " << JsonNumber(ev.newTakeProfit);
          }
          if (ev.kind == EventKind::Close) {
            out << R"(, "reason": ")" << CloseReasonName(ev.reason) << "\"";
          }
          if (ev.kind != EventKind::Open) {
            out << ", \"profit_points\": " << JsonNumber(ev.profit);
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

}  // namespace tarnvex::replay
