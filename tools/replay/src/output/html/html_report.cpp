#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>

#include "analysis/ranking.h"
#include "analysis/sweep_grid.h"
#include "model/chart_recorder.h"
#include "output/html/report_assets.h"
#include "output/html/report_figures.h"
#include "output/html/report_page.h"
#include "util/json.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// Price buckets the report keeps of all its orders' charts together, and
// the fewest it leaves any one order: a run of thousands of orders gets
// coarser charts, not a page of hundreds of MB.
constexpr std::size_t kReportBuckets = 300000;
constexpr std::size_t kFewestBuckets = 200;
// Sweep rows written into the page: the best ones, and the heatmap's cells
// whatever their rank.
constexpr std::size_t kReportRows = 20000;

// [time, kind, price, by or reason, old stop loss, old take profit,
//  new stop loss, new take profit, profit]
std::string EventArray(const Event& event) {
  // Stays empty for kinds without a text of their own, and where by is null, since building a
  // string from a null pointer is undefined.
  std::string text;
  if (event.kind == EventKind::Modify && event.by != nullptr) {
    text = event.by;
  } else if (event.kind == EventKind::Refused && event.by != nullptr) {
    text = std::string(event.by) + ": " + RefusalName(event.refusal);
  } else if (event.kind == EventKind::Close) {
    text = CloseReasonName(event.reason);
  }
  std::string out = "[" + Number(event.time) + ",\"" + EventKindName(event.kind) + "\"," +
                    Number(event.price) + "," + ScriptText(text);
  // An open has no earlier levels or profit to report, but the zeros keep the array at nine
  // entries, so each position means the same for every kind.
  if (event.kind == EventKind::Open) {
    return out + ",0,0,0,0,0]";
  }
  return out + "," + Number(event.oldStopLoss) + "," + Number(event.oldTakeProfit) + "," +
         Number(event.newStopLoss) + "," + Number(event.newTakeProfit) + "," +
         Number(event.profit) + "]";
}

void AppendOrder(std::string& out, std::size_t number, const OrderResult& order,
                 const MoneyUnit& money) {
  out += R"({"n":)" + Count(number) + R"(,"type":")" + (order.type == 0 ? "buy" : "sell") +
         R"(","requestTime":)" + Number(order.requestTime) +
         ",\"opened\":" + (order.opened ? "true" : "false");
  if (!order.opened) {
    out += ",\"notOpened\":" + ScriptText(NotOpenedName(order.notOpened));
  }
  if (order.opened) {
    out += ",\"openTime\":" + Number(order.openTime) + ",\"openPrice\":" + Number(order.openPrice) +
           ",\"closeTime\":" + Number(order.closeTime) +
           ",\"closePrice\":" + Number(order.closePrice) +
           ",\"reason\":" + ScriptText(CloseReasonName(order.reason)) +
           ",\"profit\":" + Number(order.profit) +
           (money.pointValue ? ",\"money\":" + MoneyJson(order.profit, money) : std::string()) +
           // The excursions, for the picture of each order's worst against
           // its result.
           ",\"mae\":" + Number(order.maePoints) + ",\"maeTime\":" + Number(order.maeTime) +
           ",\"mfe\":" + Number(order.mfePoints) + ",\"mfeTime\":" + Number(order.mfeTime) +
           (money.pointValue ? ",\"maeMoney\":" + MoneyJson(order.maePoints, money) +
                                   ",\"mfeMoney\":" + MoneyJson(order.mfePoints, money)
                             : std::string()) +
           ",\"modifications\":" + Count(order.modifications) + ",\"events\":[";
    JsonList events(out);
    for (const Event& event : order.events) {
      events.Next() += EventArray(event);
    }
    out += ']';
  }
  out += '}';
}

using Bucket = ChartSeries::Bucket;

// One order's chart while it is being fitted to the page. The buckets are a copy that can be
// widened without touching the recording, while levels points into the recording, which must
// outlive this. order counts from 0.
struct OrderChart {
  std::size_t order;
  double origin;
  double width;
  std::vector<Bucket> buckets;
  const std::vector<ChartSeries::Level>* levels;
};

// The unit the chart's prices are written in: the point, or a tenth or a
// hundredth of it, the largest that holds every price exactly; prices finer
// than that are drawn rounded to a hundredth of a point.
double PriceUnit(const std::vector<OrderChart>& charts, double pointSize) {
  // With a point of 0.01, a price of 1.2345 is 123.45 points and 1234.5 tenths, but 12345
  // hundredths, so the unit becomes 0.0001. The tolerance absorbs the rounding of the division.
  // Without any charts the point itself is returned.
  for (const double unit : {pointSize, pointSize / 10, pointSize / 100}) {
    bool exact = true;
    for (const OrderChart& chart : charts) {
      for (const Bucket& b : chart.buckets) {
        for (const double price : {b.bidLow, b.bidHigh, b.askLow, b.askHigh}) {
          const double steps = price / unit;
          exact = exact && std::fabs(steps - std::round(steps)) < 1e-6;
        }
      }
      if (!exact) {
        break;
      }
    }
    if (exact) {
      return unit;
    }
  }
  return pointSize / 100;
}

long long Steps(double price, double unit) {
  const double steps = std::round(price / unit);
  // A price too far out to count in units (never one from a valid file)
  // is held at the edge rather than overflowing.
  constexpr double kLimit = 9.0e15;
  // The limit lies below 2^53, so the double holds the whole number exactly, and the difference of
  // two such values still fits a long long. Casting a double outside that type's range would be
  // undefined.
  return static_cast<long long>(std::clamp(steps, -kLimit, kLimit));
}

// An order's chart: its buckets as whole numbers of the price unit, each
// the difference to what comes before it, five to a bucket: index step,
// bid low step, bid high - bid low, ask low - bid low, ask high - ask low.
// The levels as [time, stop loss, take profit], one per time.
void AppendChart(std::string& out, const OrderChart& chart, double unit) {
  // Counted from 1 to match the "n" that AppendOrder writes, which ties a chart to its order.
  out += "{\"order\":" + Count(chart.order + 1) + ",\"t0\":" + Number(chart.origin) +
         ",\"w\":" + Number(chart.width) + ",\"b\":[";
  JsonList values(out);
  long long index = 0;
  long long bidLow = 0;
  // With a unit of 0.01, a first bucket at index 3 with bid 1.10 to 1.12 and ask 1.11 to 1.14
  // gives 3, 110, 2, 1, 3. If the next has index 5 and bid low 1.08, it starts with 2, -2. Prices
  // are rounded before they are subtracted, so adding the steps up again gives the rounded prices
  // without drift.
  for (const Bucket& b : chart.buckets) {
    const long long low = Steps(b.bidLow, unit);
    const long long askLow = Steps(b.askLow, unit);
    values.Next() += std::to_string(b.index - index);
    values.Next() += std::to_string(low - bidLow);
    values.Next() += std::to_string(Steps(b.bidHigh, unit) - low);
    values.Next() += std::to_string(askLow - low);
    values.Next() += std::to_string(Steps(b.askHigh, unit) - askLow);
    index = b.index;
    bidLow = low;
  }
  out += "],\"levels\":[";
  JsonList levels(out);
  const auto& all = *chart.levels;
  for (std::size_t l = 0; l < all.size(); ++l) {
    // Levels set at one time: the last one stands.
    if (l + 1 < all.size() && all[l + 1].time == all[l].time) {
      continue;
    }
    levels.Next() += "[" + Number(all[l].time) + "," + Number(all[l].stopLoss) + "," +
                     Number(all[l].takeProfit) + "]";
  }
  out += "]}";
}

void AppendCharts(std::string& out, const RunResult& run, const std::vector<ChartSeries>& recorder,
                  double pointSize) {
  std::vector<OrderChart> charts;
  for (std::size_t i = 0; i < run.orders.size(); ++i) {
    // Orders and series are matched by index; at() throws if the recording has fewer series than
    // the run has orders.
    const ChartSeries& series = recorder.at(i);
    if (run.orders[i].opened && !series.buckets.empty()) {
      charts.push_back(OrderChart{i, series.origin, series.width, series.buckets, &series.levels});
    }
  }
  // A thousand charts may keep 300 buckets each. Three thousand would get 100, which is raised to
  // 200, so with very many orders the total can exceed kReportBuckets.
  const std::size_t most =
      charts.empty() ? kReportBuckets : std::max(kFewestBuckets, kReportBuckets / charts.size());
  for (OrderChart& chart : charts) {
    // Each pass doubles the time a bucket covers, and the width must follow, because the chart's
    // JSON gives bucket positions only as indices.
    while (chart.buckets.size() > most) {
      chart.buckets = WidenBuckets(chart.buckets);
      chart.width *= 2;
    }
  }
  // Chosen after the widening, so it is tested on the prices that are written, and shared by all
  // charts, since the JSON states it once.
  const double unit = PriceUnit(charts, pointSize);
  out += R"("charts":{"unit":)" + Number(unit) + R"(,"orders":[)";
  JsonList list(out);
  for (const OrderChart& chart : charts) {
    AppendChart(list.Next(), chart, unit);
  }
  out += "]}";
}

}  // namespace

namespace {

// How the report shows a figure of the table: its key in the page's data
// (the page's own, kept as the page reads them) and its format; a figure
// that needs an order of its kind to mean anything is none without. Its
// words are the table's.
enum class Needs { Nothing, Losses, ClosedOrders };
struct ShownFigure {
  const char* key;
  const char* format;
  std::string_view figure;
  Needs needs = Needs::Nothing;
};
constexpr ShownFigure kShownFigures[] = {
    {"orders", "count", "orders"},
    {"wins", "count", "wins"},
    {"losses", "count", "losses"},
    {"flat", "count", "flat"},
    {"not_opened", "count", "not_opened"},
    {"total_points", "points", "total_points"},
    {"average_points", "points", "average_points"},
    {"largest_loss", "points", "largest_loss", Needs::Losses},
    {"time_in_trade", "duration", "time_in_trade_seconds"},
    {"average_time_in_trade", "duration", "average_time_in_trade_seconds"},
    {"win_rate", "percent", "win_rate"},
    {"profit_factor", "ratio", "profit_factor"},
    {"expectancy", "points", "expectancy_points"},
    {"average_win", "points", "average_win_points"},
    {"average_loss", "points", "average_loss_points"},
    {"largest_win", "points", "largest_win_points"},
    {"max_drawdown", "size", "max_drawdown_points", Needs::ClosedOrders},
    {"max_drawdown_mtm", "size", "max_drawdown_mtm_points"},
    {"losing_run", "count", "longest_losing_run", Needs::ClosedOrders},
    {"recovery_factor", "ratio", "recovery_factor"},
    {"sqn", "ratio", "sqn"},
    {"exposure", "percent", "exposure"},
    {"longest_in_trade", "duration", "longest_in_trade_seconds"},
};

}  // namespace

std::vector<ReportFigure> SummaryFigures(const Summary& summary, const Statistics& statistics) {
  // The table's figures, found once.
  static const std::vector<const Figure*> figures = [] {
    std::vector<const Figure*> found;
    for (const ShownFigure& shown : kShownFigures) {
      found.push_back(FindFigure(shown.figure));
      if (found.back() == nullptr) {
        throw std::logic_error("the report shows a figure the table does not have");
      }
    }
    return found;
  }();
  const double none = std::numeric_limits<double>::quiet_NaN();
  std::vector<ReportFigure> out;
  out.reserve(std::size(kShownFigures));
  for (std::size_t f = 0; f < std::size(kShownFigures); ++f) {
    const ShownFigure& shown = kShownFigures[f];
    const bool meaningful = shown.needs == Needs::Nothing ||
                            (shown.needs == Needs::Losses && summary.losses > 0) ||
                            (shown.needs == Needs::ClosedOrders && statistics.orders > 0);
    const std::optional<double> value = figures[f]->read(summary, statistics);
    out.push_back({shown.key, figures[f]->label.data(), shown.format, figures[f]->name.data(),
                   meaningful ? value.value_or(none) : none});
  }
  return out;
}

HeatmapAxes ChooseHeatmapAxes(const std::string& request, const std::vector<SweepAxis>& axes) {
  HeatmapAxes chosen;
  if (axes.empty()) {
    throw UsageError("heatmap", request,
                     UsageError::Mark("heatmap") + " spreads out swept settings; give " +
                         UsageError::Mark("sweep"));
  }
  if (request.empty()) {
    if (axes.size() > 1) {
      chosen.y = 1;
    }
    return chosen;
  }
  std::vector<std::size_t> found;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = request.find(',', start);
    std::string name = request.substr(start, comma - start);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    std::size_t a = 0;
    while (a < axes.size() && name != axes[a].setting->name) {
      ++a;
    }
    if (a == axes.size()) {
      std::string swept;
      for (const SweepAxis& axis : axes) {
        swept += (swept.empty() ? "" : ", ") + std::string(axis.setting->name);
      }
      throw UsageError("heatmap", request,
                       UsageError::Mark("heatmap") + " " + QuoteInput(request) + ": " +
                           QuoteInput(name) + " is not swept; the swept settings are: " + swept);
    }
    if (std::find(found.begin(), found.end(), a) != found.end()) {
      throw UsageError("heatmap", request,
                       UsageError::Mark("heatmap") + " " + QuoteInput(request) + ": " + name +
                           " is named twice");
    }
    found.push_back(a);
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  if (found.size() > 2) {
    throw UsageError(
        "heatmap", request,
        UsageError::Mark("heatmap") + " " + QuoteInput(request) + ": a heatmap has two settings");
  }
  chosen.x = found[0];
  if (found.size() == 2) {
    chosen.y = found[1];
  }
  return chosen;
}

bool HtmlReportAvailable() { return ReportHasCharts(); }

void WriteHtml(std::ostream& out, const ReplayResult& result) {
  const RunContext& context = result.context;
  const std::vector<Run>& runs = result.runs;
  const std::vector<ChartSeries>& chart = result.chart;
  std::string json;
  AppendHead(json, context, "run");
  json += ",\"runs\":[";
  JsonList list(json);
  for (const Run& run : runs) {
    std::string& item = list.Next();
    item += "{\"label\":" + ScriptText(run.label) + ",\"prices\":" + Count(run.result.prices) +
            ",\"summary\":" + SummaryObject(run.result.summary, run.statistics, context.money) +
            ",\"orders\":[";
    JsonList orders(item);
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      AppendOrder(orders.Next(), i + 1, run.result.orders[i], context.money);
    }
    // The equity marked to market as [time, points, the minute's low].
    item += "],\"marked\":[";
    JsonList marked(item);
    for (const MarkedSample& sample : run.result.markedCurve) {
      marked.Next() +=
          '[' + Number(sample.time) + ',' + Number(sample.equity) + ',' + Number(sample.low) + ']';
    }
    item += "]}";
  }
  json += "],";
  if (!runs.empty()) {
    AppendCharts(json, runs.front().result, chart, context.settings.params[PointSize]);
  }
  json += '}';
  WritePage(out, "tarnvex-replay: " + context.pricesFile, json);
}

void WriteHtml(std::ostream& out, const SweepResult& result, const HeatmapAxes& heatmap) {
  const RunContext& context = result.context;
  const std::vector<SweepAxis>& axes = result.table.axes;
  const std::vector<SweepRow>& rows = result.table.rows;
  const MoneyUnit& money = context.money;
  std::string json;
  AppendHead(json, context, "sweep");
  json += R"(,"sweep":{"paths":[)";
  {
    JsonList paths(json);
    // Without bars there are no paths to choose between, so the one entry is named "ticks".
    if (result.table.layout.bars) {
      for (const Path path : result.table.layout.paths) {
        paths.Next() += ScriptText(PathName(path));
      }
    } else {
      paths.Next() += "\"ticks\"";
    }
  }
  json += "],\"axes\":[";
  AppendAxes(json, axes);
  // The heatmap's cells: the combinations that differ from the best only
  // in the heatmap's two settings.
  const auto inHeatmap = [&](const SweepRow& row) {
    for (std::size_t a = 0; a < axes.size(); ++a) {
      // An unset y differs from every index, so with one heatmap setting only x is free to vary.
      // Values are compared exactly, and the front row serves as the best only if the rows arrive
      // ranked.
      if (a != heatmap.x && a != heatmap.y && row.values[a] != rows.front().values[a]) {
        return false;
      }
    }
    return true;
  };
  json += R"(],"heatmap":{"x":)" + Count(heatmap.x) +
          ",\"y\":" + (heatmap.y ? Count(*heatmap.y) : std::string("null")) +
          "},\"combinations\":" + Count(rows.size()) +
          ",\"complete\":" + (rows.size() <= kReportRows ? "true" : "false") + ",\"rows\":[";
  {
    // [rank, [values], rank key, [[figures of a path]...]], and with a point
    // value [the rank key, the deepest drawdown] in money, as the text
    // table shows them.
    JsonList list(json);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const SweepRow& row = rows[r];
      // Of 50000 rows the first 20000 are written, then only those that are cells of the heatmap.
      // They keep their true rank from r + 1, so the ranks written can have gaps, and "complete"
      // is false.
      if (r >= kReportRows && !inHeatmap(row)) {
        continue;
      }
      std::string& item = list.Next();
      item += "[" + Count(r + 1) + ",[";
      JsonList values(item);
      for (const double value : row.values) {
        values.Next() += Number(value);
      }
      item += "]," + Number(row.rankKey) + ",[";
      JsonList paths(item);
      for (std::size_t p = 0; p < row.perPath.size(); ++p) {
        // A path without statistics gets empty ones, whose unset figures count as none, so every
        // path still yields a full list.
        paths.Next() += SummaryValues(row.perPath[p],
                                      p < row.statistics.size() ? row.statistics[p] : Statistics{});
      }
      item += "]";
      if (money.pointValue) {
        item += ",[" + MoneyJson(row.rankKey, money) + "," +
                MoneyJson(DeepestDrawdown(row), money, true) + "]";
      }
      item += "]";
    }
  }
  // Closes the rows, the sweep object and the outer object, in that order.
  json += "]}}";
  WritePage(out, "tarnvex-replay sweep: " + context.pricesFile, json);
}

}  // namespace tarnvex::replay
