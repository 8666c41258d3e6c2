/*
 * Draws the opened orders of a replay's first run as one SVG image, with a panel of fixed size for
 * each, stacked from top to bottom. WriteSvg picks the orders that have recorded prices and works
 * out the height, then builds a Panel for each, which settles the time and price ranges once and
 * maps them to page coordinates for the helpers. The helpers write straight to the stream, so the
 * order of their calls is the order of painting. WriteTitle opens a panel's group element and
 * WriteMarkers closes it, so they must run first and last.
 */
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "output/html/html_escape.h"
#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Sizes in the drawing's own units. Without its margins a plot is 850 wide (1100 - 80 - 170) and
// 220 high (300 - 46 - 34). The right margin holds the names of the bands and levels.
constexpr double kWidth = 1100;
constexpr double kPanelHeight = 300;
constexpr double kLeft = 80;
constexpr double kRight = 170;
constexpr double kTop = 46;
constexpr double kBottom = 34;

// A price of zero means that no level is set. Without this check an unset stop loss would stretch
// the price range and be drawn as a line along the bottom edge.
bool HasLevel(double price) { return !(price > -Epsilon && price < Epsilon); }

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string PriceText(double price, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, price);
  return text;
}

using Bucket = ChartSeries::Bucket;
using Level = ChartSeries::Level;

// One order's panel: where it sits on the page and how its times and
// prices map to it.
class Panel {
 public:
  // Keeps references to the order and the series, so both must outlive the panel. Places count
  // from 0: place 2 gives top 600, plotTop 646 and plotBottom 866. X and Y divide by ranges that
  // are zero until FindRanges has run.
  Panel(const OrderResult& drawn, const ChartSeries& prices, double point, std::size_t place)
      : order(drawn), series(prices), pointSize(point) {
    top = kPanelHeight * static_cast<double>(place);
    plotTop = top + kTop;
    plotBottom = top + kPanelHeight - kBottom;
    FindRanges();
  }

  // Not clamped, so a time outside t0 to t1 lands outside the plot. In an order of 100 seconds,
  // the 25th second maps to 80 + 0.25 * 850 = 292.5.
  [[nodiscard]] double X(double time) const {
    return plotLeft + (time - t0) / (t1 - t0) * (plotRight - plotLeft);
  }
  [[nodiscard]] double Y(double price) const {
    // The clamp puts a level beyond the range on the plot's edge; WriteLevel relies on this. SVG's
    // y grows downwards, hence the subtraction from the bottom.
    const double clamped = std::clamp(price, low, high);
    return plotBottom - (clamped - low) / (high - low) * (plotBottom - plotTop);
  }

  const OrderResult& order;
  const ChartSeries& series;
  double pointSize;
  double top = 0, plotTop = 0, plotBottom = 0;
  double plotLeft = kLeft, plotRight = kWidth - kRight;
  double t0 = 0, t1 = 0;     // the order's time, at least a second
  double low = 0, high = 0;  // the prices drawn, padded

 private:
  // The order's time, and the prices with the levels near them.
  void FindRanges() {
    t0 = order.openTime;
    // An order closed at the moment it opened would otherwise make X divide by zero.
    t1 = std::max(order.closeTime, t0 + 1);
    low = order.openPrice;
    high = order.openPrice;
    for (const Bucket& b : series.buckets) {
      low = std::min(low, b.bidLow);
      high = std::max(high, b.askHigh);
    }
    // Measured before the levels are read, so one far level cannot move the limits for the next.
    // With prices from 1.1000 to 1.1040 the range is 0.0040 and the floor 1.0980, so a stop loss
    // at 1.0900 lowers the range only to 1.0980.
    const double priceRange = std::max(high - low, pointSize * 10);
    // Levels widen the range up to half of the price range; beyond that
    // they are drawn at the edge with their value written.
    const double floorPrice = low - priceRange * 0.5;
    const double ceilingPrice = high + priceRange * 0.5;
    for (const Level& level : series.levels) {
      for (double price : {level.stopLoss, level.takeProfit}) {
        if (HasLevel(price)) {
          low = std::min(low, std::max(price, floorPrice));
          high = std::max(high, std::min(price, ceilingPrice));
        }
      }
    }
    // The added point keeps high above low even when the price never moved, which Y needs for its
    // division.
    const double pad = (high - low) * 0.06 + pointSize;
    low -= pad;
    high += pad;
  }
};

void WriteTitle(std::ostream& out, const Panel& panel, std::size_t number, int decimals) {
  const OrderResult& order = panel.order;
  char title[512];
  // Escaping comes after formatting, so a title cut to fit the buffer cannot end in the middle of
  // an entity. The strings behind the c_str() calls live until the whole call has returned.
  std::snprintf(
      title, sizeof title, "Order %zu: %s at %s, %s, closed at %s by %s, %+.1f points", number,
      order.type == 0 ? "buy" : "sell", PriceText(order.openPrice, decimals + 1).c_str(),
      FormatTime(order.openTime).c_str(), PriceText(order.closePrice, decimals + 1).c_str(),
      CloseReasonName(order.reason), order.profit);
  out << "<g>\n<text x=\"" << Num(panel.plotLeft) << "\" y=\"" << Num(panel.top + 24)
      << R"(" font-size="15" font-weight="bold" fill=")"
      << (order.profit >= 0 ? "#1b5e20" : "#b71c1c") << "\">" << HtmlEscape(title) << "</text>\n";
  out << "<rect x=\"" << Num(panel.plotLeft) << "\" y=\"" << Num(panel.plotTop) << "\" width=\""
      << Num(panel.plotRight - panel.plotLeft) << "\" height=\""
      << Num(panel.plotBottom - panel.plotTop) << "\" fill=\"#fafafa\" stroke=\"#999999\"/>\n";
}

// Price grid at round steps of 1, 2 or 5 times a power of ten.
void WritePriceGrid(std::ostream& out, const Panel& panel) {
  // Aims at about five lines. A range of 0.012 gives rough 0.0024, magnitude 0.001 and ratio 2.4,
  // so the step is 0.002 and the labels get 3 decimals. With low at 1.1013 the first line is
  // number 551, at 1.102.
  const double rough = (panel.high - panel.low) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  const double ratio = rough / magnitude;
  const double step = (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10) * magnitude;
  const int gridDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(step))));
  const double firstLine = std::ceil(panel.low / step);
  // Each price is multiplied out from its line number, so rounding errors do not add up. The
  // chosen step gives fewer than ten lines; the limit of 100 only bounds the loop, and the negated
  // test also stops it on a NaN.
  for (int line = 0; line < 100; ++line) {
    const double price = (firstLine + static_cast<double>(line)) * step;
    if (!(price <= panel.high)) {
      break;
    }
    const double gy = panel.Y(price);
    out << "<line x1=\"" << Num(panel.plotLeft) << "\" y1=\"" << Num(gy) << "\" x2=\""
        << Num(panel.plotRight) << "\" y2=\"" << Num(gy) << "\" stroke=\"#e0e0e0\"/>\n"
        << "<text x=\"" << Num(panel.plotLeft - 6) << "\" y=\"" << Num(gy + 4)
        << R"(" text-anchor="end" fill="#555555">)" << PriceText(price, gridDecimals)
        << "</text>\n";
  }
}

void WriteTimeAxis(std::ostream& out, const Panel& panel) {
  const double t0 = panel.t0;
  const double t1 = panel.t1;
  const bool multiDay = t1 - t0 > 86400;
  for (int g = 0; g <= 4; ++g) {
    const double time = t0 + (t1 - t0) * g / 4;
    std::string label = FormatTime(time);
    // Cuts the label by position, so it depends on FormatTime's layout: month to minute starts at
    // character 5, the time of day at character 11. A changed layout there would garble the axis.
    label = multiDay ? label.substr(5, 11) : label.substr(11, 8);
    out << "<text x=\"" << Num(panel.X(time)) << "\" y=\"" << Num(panel.plotBottom + 16)
        << "\" text-anchor=\""
        << (g == 0   ? "start"
            : g == 4 ? "end"
                     : "middle")
        << R"(" fill="#555555">)" << label << "</text>\n";
  }
  out << "<text x=\"" << Num(panel.plotRight) << "\" y=\"" << Num(panel.plotBottom + 30)
      << R"(" text-anchor="end" fill="#777777" font-size="11">UTC)"
      << (multiDay ? ", month-day hour:minute" : "") << "</text>\n";
}

// The bid or the ask as bands from the low to the high of each bucket. A
// pause in the prices (a weekend, a closed market) breaks the band: more
// than 30 minutes and more than a fiftieth of the panel's time.
void WriteBand(std::ostream& out, const Panel& panel, bool bid, const char* color,
               const char* name) {
  const std::vector<Bucket>& buckets = panel.series.buckets;
  // A panel of two hours breaks the band after 1800 seconds, as a fiftieth is only 144. One of
  // five days breaks it after 8640. The fiftieth takes over once the order lasts longer than 25
  // hours.
  const double pause = std::max(1800.0, (panel.t1 - panel.t0) / 50);
  // Bucket times can lie outside the order's own time, so x is held inside the plot here.
  const auto corner = [&](const Bucket& k, double price) {
    return Num(std::clamp(panel.X(k.time), panel.plotLeft, panel.plotRight)) + "," +
           Num(panel.Y(price)) + " ";
  };
  std::size_t first = 0;
  while (first < buckets.size()) {
    std::size_t last = first + 1;
    while (last < buckets.size() && buckets[last].time - buckets[last - 1].time <= pause) {
      ++last;
    }
    std::string points;
    for (std::size_t b = first; b < last; ++b) {
      points += corner(buckets[b], bid ? buckets[b].bidHigh : buckets[b].askHigh);
    }
    // Going back along the lows closes the outline that went out along the highs. Testing before
    // the decrement lets the unsigned index reach 0 without wrapping in the body.
    for (std::size_t b = last; b-- > first;) {
      points += corner(buckets[b], bid ? buckets[b].bidLow : buckets[b].askLow);
    }
    out << "<polygon points=\"" << points << "\" fill=\"" << color
        << R"(" fill-opacity="0.35" stroke=")" << color
        << "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
    first = last;
  }
  // Needs at least one bucket, which WriteSvg ensures by leaving out orders without any. The bid's
  // name goes below its last low and the ask's above its last high, so the two do not overlap.
  const Bucket& last = buckets.back();
  out << "<text x=\"" << Num(panel.plotRight + 6) << "\" y=\""
      << Num(panel.Y(bid ? last.bidLow : last.askHigh) + (bid ? 12 : -4)) << "\" fill=\"" << color
      << "\">" << name << "</text>\n";
}

// The stop loss or the take profit as a step line, labelled at its right
// end (with its price when it lies beyond the panel).
void WriteLevel(std::ostream& out, const Panel& panel, bool stop, const char* color,
                const char* name, int decimals) {
  std::string path;
  bool drawing = false;
  double lastPrice = 0;
  for (const Level& level : panel.series.levels) {
    const double price = stop ? level.stopLoss : level.takeProfit;
    const double lx = panel.X(level.time);
    if (!HasLevel(price)) {
      drawing = false;
      continue;
    }
    // Runs level at the old price up to the time of the change, then straight to the new price.
    // This needs the levels in order of time. After a gap a new subpath starts instead.
    if (drawing) {
      path += "H" + Num(lx) + "V" + Num(panel.Y(price));
    } else {
      path += "M" + Num(lx) + "," + Num(panel.Y(price));
    }
    drawing = true;
    lastPrice = price;
  }
  if (!drawing) {
    return;
  }
  path += "H" + Num(panel.X(panel.t1));
  out << "<path d=\"" << path << R"(" fill="none" stroke=")" << color
      << "\" stroke-width=\"2\"/>\n";
  // Y has moved such a level to the edge, so its height no longer tells the price and the label
  // must.
  const bool clipped = lastPrice < panel.low || lastPrice > panel.high;
  out << "<text x=\"" << Num(panel.plotRight + 6) << "\" y=\"" << Num(panel.Y(lastPrice) + 4)
      << "\" fill=\"" << color << R"(" font-weight="bold">)" << name
      << (clipped ? " " + PriceText(lastPrice, decimals + 1) : "") << "</text>\n";
}

// The open (a triangle, up for a buy) and the close (a circled cross).
void WriteMarkers(std::ostream& out, const Panel& panel) {
  const OrderResult& order = panel.order;
  const double ox = panel.X(panel.t0);
  const double oy = panel.Y(order.openPrice);
  const bool buy = order.type == 0;
  // The tip lies 9 units above the open price for a buy and 9 below for a sell, with the base 5
  // units on the other side.
  out << "<path d=\"M" << Num(ox) << "," << Num(oy + (buy ? -9 : 9)) << "l-7," << (buy ? 14 : -14)
      << "h14z\" fill=\"" << (buy ? "#2e7d32" : "#c62828")
      << "\" stroke=\"#000000\" stroke-width=\"0.8\"/>\n"
      << "<text x=\"" << Num(ox + 10) << "\" y=\"" << Num(oy + (buy ? 18 : -12))
      << R"(" font-weight="bold">open )" << (buy ? "buy" : "sell") << "</text>\n";
  // Uses the real close time, not t1. For an order closed after half a second the mark sits in the
  // middle of the plot, because t1 is a full second after the open.
  const double cx = panel.X(order.closeTime);
  const double cy = panel.Y(order.closePrice);
  out << "<circle cx=\"" << Num(cx) << "\" cy=\"" << Num(cy)
      << "\" r=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2\"/>\n"
      << "<path d=\"M" << Num(cx - 4) << "," << Num(cy - 4)
      << "l8,8m0,-8l-8,8\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n"
      << "<text x=\"" << Num(cx - 10) << "\" y=\"" << Num(cy - 12)
      << R"(" text-anchor="end" font-weight="bold">close: )" << CloseReasonName(order.reason)
      << "</text>\n</g>\n";
}

void WritePanel(std::ostream& out, const Panel& panel, std::size_t number, int decimals) {
  // The title also paints the plot's background, so anything written before it would be covered.
  // The markers come last to stay visible on top of the bands and levels.
  WriteTitle(out, panel, number, decimals);
  WritePriceGrid(out, panel);
  WriteTimeAxis(out, panel);
  WriteBand(out, panel, true, "#1565c0", "bid");
  WriteBand(out, panel, false, "#ef6c00", "ask");
  WriteLevel(out, panel, true, "#c62828", "stop loss", decimals);
  WriteLevel(out, panel, false, "#2e7d32", "take profit", decimals);
  WriteMarkers(out, panel);
}

}  // namespace

void WriteSvg(std::ostream& out, const ReplayResult& result, std::size_t maxPanels) {
  // Needs at least one run. The recorded series and the run's orders share their index, so entry i
  // of both is the same order.
  const RunResult& run = result.runs.front().result;
  const std::vector<ChartSeries>& recorded = result.chart;
  const double pointSize = result.context.settings.params[PointSize];
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < recorded.size() && shown.size() < maxPanels; ++i) {
    if (run.orders[i].opened && !recorded[i].buckets.empty()) {
      shown.push_back(i);
    }
  }
  std::size_t opened = 0;
  for (const OrderResult& order : run.orders) {
    opened += order.opened ? 1 : 0;
  }
  const double extra = opened > shown.size() ? 24 : 0;
  const double height =
      kPanelHeight * static_cast<double>(std::max<std::size_t>(shown.size(), 1)) + extra;
  // The helpers print order prices with one decimal more than this. If PriceDecimals gives 5, this
  // is 4 and prices show 5 decimals; the lower bound of 1 means they show at least 2.
  const int decimals = std::max(1, PriceDecimals(pointSize) - 1);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << Num(kWidth) << "\" height=\""
      << Num(height) << "\" viewBox=\"0 0 " << Num(kWidth) << " " << Num(height)
      << "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  if (shown.empty()) {
    out << "<text x=\"20\" y=\"40\" font-size=\"16\">No order opened.</text>\n</svg>\n";
    return;
  }
  for (std::size_t p = 0; p < shown.size(); ++p) {
    const std::size_t i = shown[p];
    // The number is the order's position in the whole run, counted from 1, so it can skip values
    // where orders were left out. The temporary panel lives until WritePanel returns.
    WritePanel(out, Panel(run.orders[i], recorded[i], pointSize, p), i + 1, decimals);
  }
  // With five opened orders and two panels, the height is 624 and the last 24 units hold the note
  // about the other three.
  if (extra > 0) {
    out << "<text x=\"" << Num(kLeft) << "\" y=\"" << Num(height - 8) << R"(" fill="#555555">)"
        << opened - shown.size() << " more orders not drawn.</text>\n";
  }
  out << "</svg>\n";
}

}  // namespace tarnvex::replay
