#include "model/quote_stream.h"

#include <cmath>

namespace tarnvex::replay {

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

// Must agree with the count BarQuotes returns for the same points.
std::size_t QuotesPerRow(PathPoints points) {
  return points == PathPoints::OpenHighLowClose || points == PathPoints::OpenLowHighClose ? 4 : 1;
}

// Only time and bid are read from a trade; its own ask is replaced. With 20 points of 0.01 the
// spread is 0.2, so a bid of 1.5 gets an ask of 1.7.
void AppendTrades(std::span<const Quote> trades, const StreamSpec& spec, double spreadPoints,
                  std::vector<Quote>& out) {
  const double spread = spreadPoints * spec.pointSize;
  out.reserve(out.size() + trades.size());
  for (const Quote& trade : trades) {
    out.push_back(Quote{trade.time, trade.bid, trade.bid + spread});
  }
}

std::size_t BarQuotes(const Bar& bar, const StreamSpec& spec, double spreadPoints, Quote* points) {
  // NaN marks a bar without a spread of its own; a spread of 0 is a real value and is kept.
  const double spread = (std::isnan(bar.spread) ? spreadPoints : bar.spread) * spec.pointSize;
  Quote* point = points;
  // The ask of a point: the ask bar's, else the bid plus the spread.
  const auto add = [&](double bid, double ask) {
    *point++ = Quote{bar.time, bid, std::isnan(ask) ? bid + spread : ask};
  };
  switch (spec.points) {
    case PathPoints::OpenHighLowClose:
      add(bar.open, bar.askOpen);
      add(bar.high, bar.askHigh);
      add(bar.low, bar.askLow);
      add(bar.close, bar.askClose);
      break;
    case PathPoints::OpenLowHighClose:
      add(bar.open, bar.askOpen);
      add(bar.low, bar.askLow);
      add(bar.high, bar.askHigh);
      add(bar.close, bar.askClose);
      break;
    case PathPoints::CloseOnly:
    case PathPoints::Ticks:
      add(bar.close, bar.askClose);
      break;
  }
  return static_cast<std::size_t>(point - points);
}

}  // namespace tarnvex::replay
