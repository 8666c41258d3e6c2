#include "output/html/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "output/html/report_assets.h"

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

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of text from byte i on; a byte that does not begin a
// well-formed UTF-8 sequence gives U+FFFD and is skipped alone.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
    least = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0U) != 0x80U) {
      ++i;
      return kReplacement;
    }
    code = (code << 6U) | (next & 0x3FU);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    ++i;
    return kReplacement;
  }
  i += length;
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0U | (code >> 6U));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0U | (code >> 12U));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (code >> 18U));
    out += static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  }
}

void AppendUnicodeEscape(std::string& out, char32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (unsigned shift = 12;; shift -= 4) {
    out += kHex[(code >> shift) & 0xFU];
    if (shift == 0) {
      break;
    }
  }
}

std::string Number(double value) { return std::isfinite(value) ? Exact(value) : "null"; }

std::string Count(std::size_t value) { return std::to_string(value); }

// Appends items separated by commas.
class List {
 public:
  explicit List(std::string& out) : out_(out) {}
  std::string& Next() {
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// "key":
std::string& Key(List& list, const char* key) {
  std::string& out = list.Next();
  out += JsonForScript(key);
  out += ':';
  return out;
}

// Names, labels and formats of the summary figures, once per page.
void AppendFigureNames(std::string& out) {
  out += "\"figures\":[";
  List list(out);
  for (const ReportFigure& figure : SummaryFigures(Summary{})) {
    list.Next() += "{\"key\":" + JsonForScript(figure.key) +
                   ",\"label\":" + JsonForScript(figure.label) +
                   ",\"format\":" + JsonForScript(figure.format) + "}";
  }
  out += ']';
}

// A summary as an object of its figures by key.
std::string SummaryObject(const Summary& summary, const Statistics& statistics = {}) {
  std::string out = "{";
  List list(out);
  for (const ReportFigure& figure : SummaryFigures(summary, statistics)) {
    Key(list, figure.key) += Number(figure.value);
  }
  return out + "}";
}

// A summary as the list of its figures' values, in the order of "figures".
std::string SummaryValues(const Summary& summary, const Statistics& statistics) {
  std::string out = "[";
  List list(out);
  for (const ReportFigure& figure : SummaryFigures(summary, statistics)) {
    list.Next() += Number(figure.value);
  }
  return out + "]";
}

void AppendSettings(std::string& out, const Settings& settings) {
  out += "\"settings\":[";
  List list(out);
  for (const SettingInfo& setting : AllSettings()) {
    list.Next() += "{\"name\":" + JsonForScript(setting.name) +
                   ",\"value\":" + Number(ReadSetting(settings, setting)) +
                   ",\"flag\":" + (setting.isFlag ? "true" : "false") + "}";
  }
  out += ']';
}

void AppendHead(std::string& out, const ReportContext& context, const char* mode) {
  const double pointSize = context.settings.params[PointSize];
  out += R"({"mode":")";
  out += mode;
  out += R"(","prices":)" + JsonForScript(context.pricesFile) + R"(,"kind":")" +
         (context.kind == PriceKind::Ticks ? "ticks" : "bars") + R"(","pointSize":)" +
         Number(pointSize) + ",\"priceDecimals\":" + std::to_string(PriceDecimals(pointSize)) +
         ",\"fileZone\":" + JsonForScript(context.fileZone) + ',';
  AppendSettings(out, context.settings);
  out += ',';
  AppendFigureNames(out);
}

// [time, kind, price, by or reason, old stop loss, old take profit,
//  new stop loss, new take profit, profit]
std::string EventArray(const Event& event) {
  std::string text;
  if (event.kind == EventKind::Modify && event.by != nullptr) {
    text = event.by;
  } else if (event.kind == EventKind::Refused && event.by != nullptr) {
    text = std::string(event.by) + ": " + RefusalName(event.refusal);
  } else if (event.kind == EventKind::Close) {
    text = CloseReasonName(event.reason);
  }
  std::string out = "[" + Number(event.time) + ",\"" + EventKindName(event.kind) + "\"," +
                    Number(event.price) + "," + JsonForScript(text);
  if (event.kind == EventKind::Open) {
    return out + ",0,0,0,0,0]";
  }
  return out + "," + Number(event.oldStopLoss) + "," + Number(event.oldTakeProfit) + "," +
         Number(event.newStopLoss) + "," + Number(event.newTakeProfit) + "," +
         Number(event.profit) + "]";
}

void AppendOrder(std::string& out, std::size_t number, const OrderResult& order) {
  out += R"({"n":)" + Count(number) + R"(,"type":")" + (order.type == 0 ? "buy" : "sell") +
         R"(","requestTime":)" + Number(order.requestTime) +
         ",\"opened\":" + (order.opened ? "true" : "false");
  if (order.opened) {
    out += ",\"openTime\":" + Number(order.openTime) + ",\"openPrice\":" + Number(order.openPrice) +
           ",\"closeTime\":" + Number(order.closeTime) +
           ",\"closePrice\":" + Number(order.closePrice) +
           ",\"reason\":" + JsonForScript(CloseReasonName(order.reason)) +
           ",\"profit\":" + Number(order.profit) +
           ",\"modifications\":" + Count(order.modifications) + ",\"events\":[";
    List events(out);
    for (const Event& event : order.events) {
      events.Next() += EventArray(event);
    }
    out += ']';
  }
  out += '}';
}

using Bucket = ChartRecorder::Bucket;

struct OrderChart {
  std::size_t order;
  double origin;
  double width;
  std::vector<Bucket> buckets;
  const std::vector<ChartRecorder::Level>* levels;
};

// The unit the chart's prices are written in: the point, or a tenth or a
// hundredth of it, the largest that holds every price exactly; prices finer
// than that are drawn rounded to a hundredth of a point.
double PriceUnit(const std::vector<OrderChart>& charts, double pointSize) {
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
  return static_cast<long long>(std::clamp(steps, -kLimit, kLimit));
}

// An order's chart: its buckets as whole numbers of the price unit, each
// the difference to what comes before it, five to a bucket: index step,
// bid low step, bid high - bid low, ask low - bid low, ask high - ask low.
// The levels as [time, stop loss, take profit], one per time.
void AppendChart(std::string& out, const OrderChart& chart, double unit) {
  out += "{\"order\":" + Count(chart.order + 1) + ",\"t0\":" + Number(chart.origin) +
         ",\"w\":" + Number(chart.width) + ",\"b\":[";
  List values(out);
  long long index = 0;
  long long bidLow = 0;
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
  List levels(out);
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

void AppendCharts(std::string& out, const RunResult& run, const ChartRecorder& recorder,
                  double pointSize) {
  std::vector<OrderChart> charts;
  for (std::size_t i = 0; i < run.orders.size(); ++i) {
    const ChartRecorder::Series& series = recorder.OrderSeries(i);
    if (run.orders[i].opened && !series.buckets.empty()) {
      charts.push_back(OrderChart{i, series.origin, series.width, series.buckets, &series.levels});
    }
  }
  const std::size_t most =
      charts.empty() ? kReportBuckets : std::max(kFewestBuckets, kReportBuckets / charts.size());
  for (OrderChart& chart : charts) {
    while (chart.buckets.size() > most) {
      chart.buckets = ChartRecorder::Widen(chart.buckets);
      chart.width *= 2;
    }
  }
  const double unit = PriceUnit(charts, pointSize);
  out += R"("charts":{"unit":)" + Number(unit) + R"(,"orders":[)";
  List list(out);
  for (const OrderChart& chart : charts) {
    AppendChart(list.Next(), chart, unit);
  }
  out += "]}";
}

void WritePage(std::ostream& out, const std::string& title, const std::string& json) {
  const std::string_view page = ReportPage();
  constexpr std::string_view kTitle = "{{title}}";
  constexpr std::string_view kData = "{{data}}";
  const std::size_t titleAt = page.find(kTitle);
  const std::size_t dataAt = titleAt == std::string_view::npos
                                 ? std::string_view::npos
                                 : page.find(kData, titleAt + kTitle.size());
  if (dataAt == std::string_view::npos) {
    throw std::logic_error("the report's page has no place for its title and data");
  }
  out << page.substr(0, titleAt) << HtmlEscape(title)
      << page.substr(titleAt + kTitle.size(), dataAt - titleAt - kTitle.size()) << json
      << page.substr(dataAt + kData.size());
}

}  // namespace

std::vector<ReportFigure> SummaryFigures(const Summary& summary, const Statistics& statistics) {
  const Summary& s = summary;
  const Statistics& t = statistics;
  const double none = std::numeric_limits<double>::quiet_NaN();
  const auto value = [none](const std::optional<double>& figure) { return figure.value_or(none); };
  const bool closed = t.orders > 0;
  return {
      {"orders", "orders", "count", static_cast<double>(s.orders)},
      {"wins", "won", "count", static_cast<double>(s.wins)},
      {"losses", "lost", "count", static_cast<double>(s.losses)},
      {"flat", "even", "count", static_cast<double>(s.flat)},
      {"not_opened", "never opened", "count", static_cast<double>(s.notOpened)},
      {"total_points", "total points", "points", s.totalPoints},
      {"average_points", "average points", "points", s.averagePoints},
      {"largest_loss", "largest loss", "points", s.losses > 0 ? s.largestLoss : none},
      {"time_in_trade", "time in trade", "duration", s.timeInTrade},
      {"average_time_in_trade", "average time in trade", "duration", s.averageTimeInTrade},
      {"win_rate", "win rate", "percent", value(t.winRate)},
      {"profit_factor", "profit factor", "ratio", value(t.profitFactor)},
      {"expectancy", "expectancy", "points", value(t.expectancy)},
      {"average_win", "average win", "points", value(t.averageWin)},
      {"average_loss", "average loss", "points", value(t.averageLoss)},
      {"largest_win", "largest win", "points", value(t.largestWin)},
      {"max_drawdown", "max drawdown", "size", closed ? t.maxDrawdown.points : none},
      {"losing_run", "losses in a row", "count",
       closed ? static_cast<double>(t.longestLosingRun) : none},
      {"recovery_factor", "recovery factor", "ratio", value(t.recoveryFactor)},
      {"exposure", "exposure", "percent", value(t.exposure)},
      {"longest_in_trade", "longest in trade", "duration", value(t.longestInTrade)},
  };
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = NextCodePoint(text, i);
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case 0:
        AppendUtf8(out, kReplacement);
        break;
      // Harmless in text, but kept out of the page as they are in its data.
      case 0x2028:
        out += "&#x2028;";
        break;
      case 0x2029:
        out += "&#x2029;";
        break;
      default:
        AppendUtf8(out, code);
    }
  }
  return out;
}

std::string JsonForScript(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = NextCodePoint(text, i);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || code == '<' || code == '>' || code == '&' || code == 0x2028 ||
               code == 0x2029) {
      // Nothing inside the script element may close it, open a comment or
      // end a line of script.
      AppendUnicodeEscape(out, code);
    } else {
      AppendUtf8(out, code);
    }
  }
  return out + "\"";
}

HeatmapAxes ChooseHeatmapAxes(const std::string& request, const std::vector<SweepAxis>& axes) {
  HeatmapAxes chosen;
  if (axes.empty()) {
    throw std::invalid_argument("--heatmap spreads out swept settings; give --sweep");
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
      throw std::invalid_argument(std::string("--heatmap '")
                                      .append(request)
                                      .append("': '")
                                      .append(name)
                                      .append("' is not swept; the swept settings are: ")
                                      .append(swept));
    }
    if (std::find(found.begin(), found.end(), a) != found.end()) {
      throw std::invalid_argument(std::string("--heatmap '")
                                      .append(request)
                                      .append("': ")
                                      .append(name)
                                      .append(" is named twice"));
    }
    found.push_back(a);
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  if (found.size() > 2) {
    throw std::invalid_argument("--heatmap '" + request + "': a heatmap has two settings");
  }
  chosen.x = found[0];
  if (found.size() == 2) {
    chosen.y = found[1];
  }
  return chosen;
}

bool HtmlReportAvailable() { return ReportHasCharts(); }

void WriteHtmlReport(std::ostream& out, const ReportContext& context,
                     const std::vector<LabelledRun>& runs, const ChartRecorder& chart) {
  std::string json;
  AppendHead(json, context, "run");
  json += ",\"runs\":[";
  List list(json);
  for (const LabelledRun& run : runs) {
    std::string& item = list.Next();
    item += "{\"label\":" + JsonForScript(run.label) + ",\"prices\":" + Count(run.result.prices) +
            ",\"summary\":" + SummaryObject(run.result.summary, run.statistics) + ",\"orders\":[";
    List orders(item);
    for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
      AppendOrder(orders.Next(), i + 1, run.result.orders[i]);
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

void WriteSweepHtmlReport(std::ostream& out, const ReportContext& context,
                          const std::vector<SweepAxis>& axes, const SweepLayout& layout,
                          const std::vector<SweepRow>& rows, const HeatmapAxes& heatmap,
                          std::span<const WalkForwardFold> folds) {
  std::string json;
  AppendHead(json, context, "sweep");
  const bool bars = layout.bars;
  json += R"(,"sweep":{"paths":[)";
  {
    List paths(json);
    if (bars) {
      for (const Path path : layout.paths) {
        paths.Next() += JsonForScript(PathName(path));
      }
    } else {
      paths.Next() += "\"ticks\"";
    }
  }
  json += "],\"axes\":[";
  {
    List list(json);
    for (const SweepAxis& axis : axes) {
      std::string& item = list.Next();
      item += "{\"name\":" + JsonForScript(axis.setting->name) + ",\"values\":[";
      List values(item);
      for (const double value : axis.values) {
        values.Next() += Number(value);
      }
      item += "]}";
    }
  }
  // The heatmap's cells: the combinations that differ from the best only
  // in the heatmap's two settings.
  const auto inHeatmap = [&](const SweepRow& row) {
    for (std::size_t a = 0; a < axes.size(); ++a) {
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
    // [rank, [values], rank key, [[figures of a path]...]]
    List list(json);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const SweepRow& row = rows[r];
      if (r >= kReportRows && !inHeatmap(row)) {
        continue;
      }
      std::string& item = list.Next();
      item += "[" + Count(r + 1) + ",[";
      List values(item);
      for (const double value : row.values) {
        values.Next() += Number(value);
      }
      item += "]," + Number(row.rankKey) + ",[";
      List paths(item);
      for (std::size_t p = 0; p < row.perPath.size(); ++p) {
        paths.Next() += SummaryValues(row.perPath[p],
                                      p < row.statistics.size() ? row.statistics[p] : Statistics{});
      }
      item += "]]";
    }
  }
  json += "]}";
  if (!folds.empty()) {
    json += ",\"folds\":[";
    List list(json);
    for (const WalkForwardFold& fold : folds) {
      std::string& item = list.Next();
      item += "{\"inSample\":[" + Number(fold.inSampleFrom) + "," + Number(fold.inSampleTo) +
              "],\"outOfSample\":[" + Number(fold.outOfSampleFrom) + "," +
              Number(fold.outOfSampleTo) + "],\"settings\":[";
      List chosen(item);
      for (const auto& [name, value] : fold.chosen) {
        chosen.Next() += "[" + JsonForScript(name) + "," + Number(value) + "]";
      }
      item += "],\"inSampleSummary\":" + SummaryObject(fold.inSample) +
              ",\"outOfSampleSummary\":" + SummaryObject(fold.outOfSample) + "}";
    }
    json += ']';
  }
  json += '}';
  WritePage(out, "tarnvex-replay sweep: " + context.pricesFile, json);
}

}  // namespace tarnvex::replay
