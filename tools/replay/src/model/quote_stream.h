// The boundary between the price file and the replays: every row becomes
// quotes (time, bid, ask) here, and the host and broker downstream do not
// know whether they came from ticks or bars. A bar becomes the prices of
// one order of its path, all at the bar's time, each with its own ask.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tarnvex::replay {

// The prices a bar shows, in the order they are seen.
enum class PathPoints {
  Ticks,             // not a bar: each row is one quote
  OpenHighLowClose,  // open, high, low, close
  OpenLowHighClose,  // open, low, high, close
  CloseOnly,         // the close
};

// The points a path shows to a buy (buy true) or a sell.
PathPoints PointsFor(Path path, bool buy);

// Quotes per row of the file: 1 for ticks, 4 or 1 for a bar.
std::size_t QuotesPerRow(PathPoints points);

// One stream of quotes made from the price file. Bars need PointSize to turn
// their spread in points into a price, so a sweep over PointSize replays one
// stream per value.
struct StreamSpec {
  PathPoints points = PathPoints::Ticks;
  double pointSize = 0;
  bool operator==(const StreamSpec&) const = default;
};

// The rows of one block of the file, for all of a run's units to share
// (read-only) until the last is done with it: ticks as the quotes of every
// stream, bars as they are, which each unit sees through its path as it
// plays them (the bars take less memory than the quotes of their paths).
struct PriceBlock {
  std::vector<std::vector<Quote>> streams;
  std::vector<Bar> bars;
  std::size_t rows = 0;
};

// Appends the quotes of trades to out: the price is the bid, the ask lies
// spreadPoints above it.
void AppendTrades(std::span<const Quote> trades, const StreamSpec& spec, double spreadPoints,
                  std::vector<Quote>& out);
// The quotes of a bar along the stream's path into points (room for 4),
// and how many there are. Ask bars give the ask of each point; without
// them the bar's spread column, or spreadPoints for a bar without one, is
// added to the point's bid.
std::size_t BarQuotes(const Bar& bar, const StreamSpec& spec, double spreadPoints, Quote* points);

}  // namespace tarnvex::replay
