// The prices the simulated host sees and the orders it is asked to open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnvex::replay {

// One price change: seconds since 1970 UTC, the bid and the ask.
struct Quote {
  double time;
  double bid;
  double ask;
};

// One bar of bid prices; the ask is the bid plus the spread in points, or
// the bar of ask prices when the file has one.
struct Bar {
  double time;
  double open;
  double high;
  double low;
  double close;
  double spread;                              // points; NaN when the file has no spread column
  double askOpen, askHigh, askLow, askClose;  // NaN when the file has no ask bars
};

enum class PriceKind { Ticks, Bars };

// The times of the first and last price replayed.
struct TimeSpan {
  std::optional<double> first;
  std::optional<double> last;
  // Widens the span to a price seen at that time (prices come in time order).
  void See(double time) {
    if (!first) {
      first = time;
    }
    last = time;
  }
};

// An order the host opens at the first price at or after its time.
struct OrderRequest {
  double time;
  int32_t type;      // 0 buy, 1 sell
  std::size_t line;  // line of the orders file, 0 for --open
};

}  // namespace tarnvex::replay
