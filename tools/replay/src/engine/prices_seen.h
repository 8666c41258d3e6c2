// What the engine sees of the prices as the blocks go by, for the results
// and the scan: the count of rows and their span, the windows of the
// replays (each window's span and count, and the last price before it) and,
// when asked, the days of the UTC calendar that hold prices.
#pragma once

#include <tarnvex/replay/prices.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "model/simulation.h"

namespace tarnvex::replay {

// The prices of one window of the data, for its replays' span and count,
// and the last price before it: an order at or before that time opens
// before the window.
struct WindowSeen {
  double from = 0, to = 0;
  TimeSpan span;
  std::size_t rows = 0;
  std::optional<double> lastBefore;
};

inline constexpr std::size_t kNoWindow = static_cast<std::size_t>(-1);

class PricesSeen {
 public:
  // With calendar, the days that hold prices are collected (ScanPrices).
  explicit PricesSeen(bool calendar) : calendar_(calendar) {}

  // The window's number, one for all replays of the same window; kNoWindow
  // for none.
  std::size_t Watch(const std::optional<ReplayWindow>& window);
  // The next rows of the file, in time order.
  void See(std::span<const Quote> ticks);
  void See(std::span<const Bar> bars);

  [[nodiscard]] std::size_t Rows() const { return rows_; }
  [[nodiscard]] const TimeSpan& Span() const { return span_; }
  [[nodiscard]] const WindowSeen& Window(std::size_t window) const { return windows_[window]; }
  [[nodiscard]] PriceCalendar Calendar() const { return PriceCalendar{span_, rows_, days_}; }

 private:
  template <typename Row>
  void SeeRows(std::span<const Row> rows);

  bool calendar_;
  std::size_t rows_ = 0;
  TimeSpan span_;
  std::vector<WindowSeen> windows_;
  std::vector<std::int64_t> days_;
};

}  // namespace tarnvex::replay
