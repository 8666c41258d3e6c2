/*
 * Turns price bars into quotes, in the order the chosen path walks each bar. PointsFor settles the
 * path for an order's direction, QuotesPerRow gives the room a bar needs, and AppendQuotes fills
 * it.
 */
#include "quote_stream.h"

#include <cmath>

namespace tarnvex::replay {

const char* PathName(Path path) {
  switch (path) {
    case Path::Ohlc:
      return "ohlc";
    case Path::Olhc:
      return "olhc";
    case Path::Pessimistic:
      return "pessimistic";
    case Path::Optimistic:
      return "optimistic";
    case Path::Close:
      return "close";
  }
  return "?";
}

PathPoints PointsFor(Path path, bool buy) {
  switch (path) {
    case Path::Ohlc:
      return PathPoints::OpenHighLowClose;
    case Path::Olhc:
      return PathPoints::OpenLowHighClose;
    case Path::Pessimistic:
      // A buy loses as the price falls: it sees the low first.
      return buy ? PathPoints::OpenLowHighClose : PathPoints::OpenHighLowClose;
    case Path::Optimistic:
      return buy ? PathPoints::OpenHighLowClose : PathPoints::OpenLowHighClose;
    case Path::Close:
      return PathPoints::CloseOnly;
  }
  return PathPoints::CloseOnly;
}

// Has to match the number of add calls per case in AppendQuotes, which sizes its output by it.
std::size_t QuotesPerRow(PathPoints points) {
  return points == PathPoints::OpenHighLowClose || points == PathPoints::OpenLowHighClose ? 4 : 1;
}

void AppendQuotes(std::span<const Bar> bars, const StreamSpec& spec, double spreadPoints,
                  std::vector<Quote>& out) {
  const std::size_t first = out.size();
  // Grown once and then filled through a raw pointer, behind what out already holds: 3 bars at 4
  // quotes need 12 slots.
  out.resize(first + bars.size() * QuotesPerRow(spec.points));
  Quote* quote = out.data() + first;
  for (const Bar& bar : bars) {
    // A NaN spread means the bar has none of its own, and spreadPoints steps in. Spreads are in
    // points: 20 at a point size of 0.01 come to 0.2 above the bid.
    const double spread = (std::isnan(bar.spread) ? spreadPoints : bar.spread) * spec.pointSize;
    const auto add = [&](double bid) { *quote++ = Quote{bar.time, bid, bid + spread}; };
    switch (spec.points) {
      case PathPoints::OpenHighLowClose:
        add(bar.open);
        add(bar.high);
        add(bar.low);
        add(bar.close);
        break;
      case PathPoints::OpenLowHighClose:
        add(bar.open);
        add(bar.low);
        add(bar.high);
        add(bar.close);
        break;
      case PathPoints::CloseOnly:
      case PathPoints::Ticks:
        add(bar.close);
        break;
    }
  }
}

}  // namespace tarnvex::replay
