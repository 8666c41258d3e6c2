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

constexpr double kWidth = 1100;
constexpr double kPanelHeight = 300;
constexpr double kLeft = 80;
constexpr double kRight = 170;
constexpr double kTop = 46;
constexpr double kBottom = 34;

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

}  // namespace

void WriteSvg(std::ostream& out, const ReplayResult& result, std::size_t maxPanels) {
  using Bucket = ChartSeries::Bucket;
  using Level = ChartSeries::Level;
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
    const OrderResult& order = run.orders[i];
    const ChartSeries& s = recorded[i];
    const double top = kPanelHeight * static_cast<double>(p);
    const double plotTop = top + kTop;
    const double plotBottom = top + kPanelHeight - kBottom;
    const double plotLeft = kLeft;
    const double plotRight = kWidth - kRight;
    // Time and price ranges.
    const double t0 = order.openTime;
    const double t1 = std::max(order.closeTime, t0 + 1);
    double low = order.openPrice;
    double high = order.openPrice;
    for (const Bucket& b : s.buckets) {
      low = std::min(low, b.bidLow);
      high = std::max(high, b.askHigh);
    }
    const double priceRange = std::max(high - low, pointSize * 10);
    // Levels widen the range up to half of the price range; beyond that
    // they are drawn at the edge with their value written.
    const double floorPrice = low - priceRange * 0.5;
    const double ceilingPrice = high + priceRange * 0.5;
    for (const Level& level : s.levels) {
      for (double price : {level.stopLoss, level.takeProfit}) {
        if (HasLevel(price)) {
          low = std::min(low, std::max(price, floorPrice));
          high = std::max(high, std::min(price, ceilingPrice));
        }
      }
    }
    const double pad = (high - low) * 0.06 + pointSize;
    low -= pad;
    high += pad;
    const auto x = [&](double time) {
      return plotLeft + (time - t0) / (t1 - t0) * (plotRight - plotLeft);
    };
    const auto y = [&](double price) {
      const double clamped = std::clamp(price, low, high);
      return plotBottom - (clamped - low) / (high - low) * (plotBottom - plotTop);
    };
    // Title.
    char title[512];
    std::snprintf(
        title, sizeof title, "Order %zu: %s at %s, %s, closed at %s by %s, %+.1f points", i + 1,
        order.type == 0 ? "buy" : "sell", PriceText(order.openPrice, decimals + 1).c_str(),
        FormatTime(order.openTime).c_str(), PriceText(order.closePrice, decimals + 1).c_str(),
        CloseReasonName(order.reason), order.profit);
    out << "<g>\n<text x=\"" << Num(plotLeft) << "\" y=\"" << Num(top + 24)
        << R"(" font-size="15" font-weight="bold" fill=")"
        << (order.profit >= 0 ? "#1b5e20" : "#b71c1c") << "\">" << HtmlEscape(title) << "</text>\n";
    out << "<rect x=\"" << Num(plotLeft) << "\" y=\"" << Num(plotTop) << "\" width=\""
        << Num(plotRight - plotLeft) << "\" height=\"" << Num(plotBottom - plotTop)
        << "\" fill=\"#fafafa\" stroke=\"#999999\"/>\n";
    // Price grid at round steps of 1, 2 or 5 times a power of ten.
    const double rough = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double ratio = rough / magnitude;
    const double step = (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10) * magnitude;
    const int gridDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(step))));
    const double firstLine = std::ceil(low / step);
    for (int line = 0; line < 100; ++line) {
      const double price = (firstLine + static_cast<double>(line)) * step;
      if (!(price <= high)) {
        break;
      }
      const double gy = y(price);
      out << "<line x1=\"" << Num(plotLeft) << "\" y1=\"" << Num(gy) << "\" x2=\"" << Num(plotRight)
          << "\" y2=\"" << Num(gy) << "\" stroke=\"#e0e0e0\"/>\n"
          << "<text x=\"" << Num(plotLeft - 6) << "\" y=\"" << Num(gy + 4)
          << R"(" text-anchor="end" fill="#555555">)" << PriceText(price, gridDecimals)
          << "</text>\n";
    }
    // Time axis.
    const bool multiDay = t1 - t0 > 86400;
    for (int g = 0; g <= 4; ++g) {
      const double time = t0 + (t1 - t0) * g / 4;
      std::string label = FormatTime(time);
      label = multiDay ? label.substr(5, 11) : label.substr(11, 8);
      out << "<text x=\"" << Num(x(time)) << "\" y=\"" << Num(plotBottom + 16)
          << "\" text-anchor=\""
          << (g == 0   ? "start"
              : g == 4 ? "end"
                       : "middle")
          << R"(" fill="#555555">)" << label << "</text>\n";
    }
    out << "<text x=\"" << Num(plotRight) << "\" y=\"" << Num(plotBottom + 30)
        << R"(" text-anchor="end" fill="#777777" font-size="11">UTC)"
        << (multiDay ? ", month-day hour:minute" : "") << "</text>\n";
    // Bid and ask as bands from the low to the high of each bucket.
    // A pause in the prices (a weekend, a closed market) breaks the band:
    // more than 30 minutes and more than a fiftieth of the panel's time.
    const double pause = std::max(1800.0, (t1 - t0) / 50);
    const auto band = [&](bool bid, const char* color, const char* name) {
      std::size_t first = 0;
      while (first < s.buckets.size()) {
        std::size_t last = first + 1;
        while (last < s.buckets.size() &&
               s.buckets[last].time - s.buckets[last - 1].time <= pause) {
          ++last;
        }
        std::string points;
        for (std::size_t b = first; b < last; ++b) {
          const Bucket& k = s.buckets[b];
          points += Num(std::clamp(x(k.time), plotLeft, plotRight)) + "," +
                    Num(y(bid ? k.bidHigh : k.askHigh)) + " ";
        }
        for (std::size_t b = last; b-- > first;) {
          const Bucket& k = s.buckets[b];
          points += Num(std::clamp(x(k.time), plotLeft, plotRight)) + "," +
                    Num(y(bid ? k.bidLow : k.askLow)) + " ";
        }
        out << "<polygon points=\"" << points << "\" fill=\"" << color
            << R"(" fill-opacity="0.35" stroke=")" << color
            << "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
        first = last;
      }
      const Bucket& last = s.buckets.back();
      out << "<text x=\"" << Num(plotRight + 6) << "\" y=\""
          << Num(y(bid ? last.bidLow : last.askHigh) + (bid ? 12 : -4)) << "\" fill=\"" << color
          << "\">" << name << "</text>\n";
    };
    band(true, "#1565c0", "bid");
    band(false, "#ef6c00", "ask");
    // Stop loss and take profit as step lines.
    const auto steps = [&](bool stop, const char* color, const char* name) {
      std::string path;
      bool drawing = false;
      double lastPrice = 0;
      for (const auto& level : s.levels) {
        const double price = stop ? level.stopLoss : level.takeProfit;
        const double lx = x(level.time);
        if (!HasLevel(price)) {
          drawing = false;
          continue;
        }
        if (drawing) {
          path += "H" + Num(lx) + "V" + Num(y(price));
        } else {
          path += "M" + Num(lx) + "," + Num(y(price));
        }
        drawing = true;
        lastPrice = price;
      }
      if (!drawing) {
        return;
      }
      path += "H" + Num(x(t1));
      out << "<path d=\"" << path << R"(" fill="none" stroke=")" << color
          << "\" stroke-width=\"2\"/>\n";
      const bool clipped = lastPrice < low || lastPrice > high;
      out << "<text x=\"" << Num(plotRight + 6) << "\" y=\"" << Num(y(lastPrice) + 4)
          << "\" fill=\"" << color << R"(" font-weight="bold">)" << name
          << (clipped ? " " + PriceText(lastPrice, decimals + 1) : "") << "</text>\n";
    };
    steps(true, "#c62828", "stop loss");
    steps(false, "#2e7d32", "take profit");
    // Open and close.
    const double ox = x(t0);
    const double oy = y(order.openPrice);
    const bool buy = order.type == 0;
    out << "<path d=\"M" << Num(ox) << "," << Num(oy + (buy ? -9 : 9)) << "l-7," << (buy ? 14 : -14)
        << "h14z\" fill=\"" << (buy ? "#2e7d32" : "#c62828")
        << "\" stroke=\"#000000\" stroke-width=\"0.8\"/>\n"
        << "<text x=\"" << Num(ox + 10) << "\" y=\"" << Num(oy + (buy ? 18 : -12))
        << R"(" font-weight="bold">open )" << (buy ? "buy" : "sell") << "</text>\n";
    const double cx = x(order.closeTime);
    const double cy = y(order.closePrice);
    out << "<circle cx=\"" << Num(cx) << "\" cy=\"" << Num(cy)
        << "\" r=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"2\"/>\n"
        << "<path d=\"M" << Num(cx - 4) << "," << Num(cy - 4)
        << "l8,8m0,-8l-8,8\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n"
        << "<text x=\"" << Num(cx - 10) << "\" y=\"" << Num(cy - 12)
        << R"(" text-anchor="end" font-weight="bold">close: )" << CloseReasonName(order.reason)
        << "</text>\n</g>\n";
  }
  if (extra > 0) {
    out << "<text x=\"" << Num(kLeft) << "\" y=\"" << Num(height - 8) << R"(" fill="#555555">)"
        << opened - shown.size() << " more orders not drawn.</text>\n";
  }
  out << "</svg>\n";
}

}  // namespace tarnvex::replay
