#include <tarnvex/replay/writers.h>

#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {

void WriteEventsCsv(std::ostream& out, const ReplayResult& result) {
  const std::vector<Run>& runs = result.runs;
  const MoneyUnit& money = result.context.money;
  out << "path,order,type,time,event,reason,by,price,old_stop_loss,old_take_profit,"
         "new_stop_loss,new_take_profit,profit_points"
      << (money.pointValue ? ",profit_money\n" : "\n");
  for (const Run& run : runs) {
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      const OrderResult& order = run.result.orders[i];
      for (const Event& event : order.events) {
        out << run.label << ',' << i + 1 << ',' << OrderTypeName(order.type) << ','
            << FormatIsoTime(event.time) << ',' << EventKindName(event.kind) << ','
            << (event.kind == EventKind::Close     ? CloseReasonName(event.reason)
                : event.kind == EventKind::Refused ? RefusalName(event.refusal)
                                                   : "")
            << ',' << event.by << ',' << Exact(event.price) << ',';
        // An opening has no old or new levels and no profit. Four commas close the 13 columns,
        // five the 14 with money.
        if (event.kind == EventKind::Open) {
          out << (money.pointValue ? ",,,,,\n" : ",,,,\n");
          continue;
        }
        out << Exact(event.oldStopLoss) << ',' << Exact(event.oldTakeProfit) << ','
            << Exact(event.newStopLoss) << ',' << Exact(event.newTakeProfit) << ','
            << Exact(event.profit);
        // This relies on Money giving a value exactly when the header has its money column.
        if (const auto value = Money(event.profit, money)) {
          out << ',' << Exact(*value);
        }
        out << '\n';
      }
    }
  }
}

// The closed orders' rows and the samples of the equity marked to market
// in one table by time, each with its own columns: an order's row before
// a sample at the same time, as the sample stands after it closed.
void WriteEquityCsv(std::ostream& out, const ReplayResult& result) {
  const std::vector<Run>& runs = result.runs;
  const MoneyUnit& money = result.context.money;
  out << "path,time,order,profit_points,cumulative_points,drawdown_points"
      << (money.pointValue ? ",profit_money,cumulative_money,drawdown_money" : "")
      << ",kind,mtm_points,mtm_low_points"
      << (money.pointValue ? ",mtm_money,mtm_low_money\n" : "\n");
  const char* noSample = money.pointValue ? ",,,,,\n" : ",,,\n";
  const char* noOrder = money.pointValue ? ",,,,,,," : ",,,,";
  for (const Run& run : runs) {
    const std::vector<EquityPoint> curve = EquityCurve(run.result.orders);
    const std::vector<MarkedSample>& samples = run.result.markedCurve;
    std::size_t s = 0;
    const auto sampleRow = [&](const MarkedSample& sample) {
      out << run.label << ',' << FormatIsoTime(sample.time) << noOrder << ','
          << (sample.close ? "close" : "minute") << ',' << Exact(sample.equity) << ','
          << Exact(sample.low);
      if (money.pointValue) {
        out << ',' << Exact(*Money(sample.equity, money)) << ','
            << Exact(*Money(sample.low, money));
      }
      out << '\n';
    };
    for (const EquityPoint& point : curve) {
      for (; s < samples.size() && samples[s].time < point.time; ++s) {
        sampleRow(samples[s]);
      }
      out << run.label << ',' << FormatIsoTime(point.time) << ',' << point.order + 1 << ','
          << Exact(point.profit) << ',' << Exact(point.cumulative) << ',' << Exact(point.drawdown);
      if (money.pointValue) {
        out << ',' << Exact(*Money(point.profit, money)) << ','
            << Exact(*Money(point.cumulative, money)) << ','
            << Exact(*Money(point.drawdown, money));
      }
      out << noSample;
    }
    for (; s < samples.size(); ++s) {
      sampleRow(samples[s]);
    }
  }
}
}  // namespace tarnvex::replay
