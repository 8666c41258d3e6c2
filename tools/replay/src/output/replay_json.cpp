#include "output/replay_json.h"

#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/writers.h>

#include "util/json.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {

void WriteJson(std::ostream& out, const ReplayResult& result, const OptionSpelling& spell) {
  const RunContext& context = result.context;
  const std::vector<Run>& runs = result.runs;
  out << "{\n  \"prices\": " << JsonString(context.pricesFile) << ",\n  \"kind\": \""
      << (context.kind == PriceKind::Ticks ? "ticks" : "bars") << "\",\n  ";
  if (context.skipped) {
    out << R"("skipped_rows": {"count": )" << context.skipped->count << R"(, "first": [)";
    for (std::size_t i = 0; i < context.skipped->first.size(); ++i) {
      const InputError& row = context.skipped->first[i];
      out << (i == 0 ? "" : ", ") << R"({"line": )" << row.line() << R"(, "column": )"
          << row.column() << R"(, "message": )" << JsonString(row.SpelledMessage(spell)) << "}";
    }
    out << "]},\n  ";
  }
  out << "\"settings\": {";
  bool first = true;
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
  out << ",\n  \"runs\": [";
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const Summary& s = run.result.summary;
    out << (r == 0 ? "" : ",") << "\n    {\"path\": " << JsonString(run.label)
        << ", \"prices\": " << run.result.prices << ",\n     \"summary\": {"
        << FiguresJson(FigureGroup::Summary, s, run.statistics, context.money)
        << "},\n     \"statistics\": {" << StatisticsJson(run.statistics, context.money)
        << "},\n     \"by_exit_reason\": [";
    bool firstReason = true;
    for (const ReasonRow& row : run.statistics.byReason) {
      if (!ShownReason(row)) {
        continue;
      }
      out << (firstReason ? "" : ", ") << R"({"reason": ")" << CloseReasonName(row.reason)
          << R"(", "orders": )" << row.orders << ", \"total_points\": " << JsonNumber(row.total)
          << ", \"average_points\": " << JsonFigure(row.average);
      if (const auto money = Money(row.total, context.money)) {
        out << ", \"total_money\": " << JsonNumber(*money) << ", \"average_money\": "
            << JsonFigure(row.average ? Money(*row.average, context.money) : std::nullopt);
      }
      out << "}";
      firstReason = false;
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
          << OrderTypeName(o.type) << R"(", "opened": )" << (o.opened ? "true" : "false");
      if (!o.opened) {
        out << R"(, "not_opened_reason": ")" << NotOpenedName(o.notOpened) << '"';
      }
      if (o.opened) {
        out << R"(, "open_time": ")" << FormatIsoTime(o.openTime) << R"(", "open_price": )"
            << JsonNumber(o.openPrice) << R"(, "close_time": ")" << FormatIsoTime(o.closeTime)
            << R"(", "close_price": )" << JsonNumber(o.closePrice) << R"(, "close_reason": ")"
            << CloseReasonName(o.reason) << R"(", "profit_points": )" << JsonNumber(o.profit)
            << ", \"modifications\": " << o.modifications
            << ", \"commission_points\": " << JsonNumber(o.commission)
            << ", \"refusals\": " << o.refusals << ", \"mae_points\": " << JsonNumber(o.maePoints)
            << R"(, "mae_time": ")" << FormatIsoTime(o.maeTime) << R"(", "mfe_points": )"
            << JsonNumber(o.mfePoints) << R"(, "mfe_time": ")" << FormatIsoTime(o.mfeTime) << '"';
        if (const auto money = Money(o.profit, context.money)) {
          out << ", \"profit_money\": " << JsonNumber(*money)
              << ", \"mae_money\": " << JsonNumber(*Money(o.maePoints, context.money))
              << ", \"mfe_money\": " << JsonNumber(*Money(o.mfePoints, context.money));
        }
        out << ", \"events\": [";
        for (std::size_t e = 0; e < o.events.size(); ++e) {
          const Event& ev = o.events[e];
          out << (e == 0 ? "" : ", ") << R"({"time": ")" << FormatIsoTime(ev.time)
              << R"(", "event": ")" << EventKindName(ev.kind) << R"(", "price": )"
              << JsonNumber(ev.price);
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

std::string JsonFigure(FigureUnit unit, const std::optional<double>& value) {
  if (unit == FigureUnit::Time) {
    return JsonTime(value);
  }
  if (unit == FigureUnit::Count && value) {
    return std::to_string(static_cast<std::uint64_t>(*value));
  }
  return JsonFigure(value);
}

std::string FiguresJson(FigureGroup group, const Summary& summary, const Statistics& statistics,
                        const MoneyUnit& money) {
  std::string out;
  for (const Figure& figure : Figures()) {
    if (figure.group != group || (figure.shown & kShownInJson) == 0 ||
        (figure.unit == FigureUnit::Money && !money.pointValue)) {
      continue;
    }
    out += out.empty() ? "\"" : ", \"";
    out += figure.name;
    out += "\": ";
    out += JsonFigure(figure.unit, FigureValue(figure, summary, statistics, money));
  }
  return out;
}

std::string StatisticsJson(const Statistics& statistics, const MoneyUnit& money) {
  return FiguresJson(FigureGroup::Statistics, Summary{}, statistics, money);
}

}  // namespace tarnvex::replay
