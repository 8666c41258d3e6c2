// The prices the simulated host sees and the orders it is asked to open.
// Every time inside the engine is a double: seconds since 1970-01-01
// 00:00:00 UTC, fractions allowed.
#pragma once

#include <tarnvex/replay/vocabulary.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
  std::size_t line;  // line of the orders file, 0 for an order given otherwise
  // The host closes it at the first price at or after this time, unless it
  // closed before; unset, never by time.
  std::optional<double> closeTime = std::nullopt;
};

// Prices held in memory, one span per column, all of one length, read in
// place (they must outlive the run). Times are nanoseconds since 1970 UTC
// in time order. Give bid and ask (ticks); or price alone (trades: the ask
// lies the spread above it); or open, high, low and close (bars of bid
// prices) with, optionally, the spread in points or the four ask bars.
// Every row is checked as a row of a price file is.
struct PriceColumns {
  std::span<const std::int64_t> time;
  std::span<const double> bid, ask;
  std::span<const double> price;
  std::span<const double> open, high, low, close;
  std::span<const double> spread;
  std::span<const double> askOpen, askHigh, askLow, askClose;
};

// Where a replay's prices come from: a file (anything the command line
// reads: plain, .gz, .zst, "-" for standard input) or columns in memory.
struct PriceSource {
  std::string path;
  std::optional<PriceColumns> columns;
  // How messages and reports name the prices: the path as given, or the
  // name given to the columns.
  std::string name;

  static PriceSource File(std::string path) {
    PriceSource source;
    source.name = path == "-" ? "standard input" : path;
    source.path = std::move(path);
    return source;
  }
  static PriceSource Memory(const PriceColumns& columns, std::string name = "prices") {
    PriceSource source;
    source.columns = columns;
    source.name = std::move(name);
    return source;
  }
  [[nodiscard]] bool InMemory() const { return columns.has_value(); }
};

}  // namespace tarnvex::replay
