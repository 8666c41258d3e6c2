// The chart: one panel per order with the bid and ask, the stop loss and
// take profit as step lines, and the open and close marked. Prices are
// kept as a bounded number of time buckets per order (low and high of each),
// so a chart of a huge file takes little memory.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "model/simulation.h"

namespace tarnvex::replay {

class ChartRecorder final : public Observer {
 public:
  // Only the first drawn orders are recorded: orders are sorted by time,
  // so once one never opens no later one does, and the panels drawn are
  // those of the first orders.
  ChartRecorder(std::size_t orders, std::size_t drawn);
  void OnPrice(std::size_t order, double time, double bid, double ask) override;
  void OnLevels(std::size_t order, double time, double stopLoss, double takeProfit) override;
  // Writes the SVG for the finished run; at most maxPanels orders (no more
  // than were recorded).
  void WriteSvg(std::ostream& out, const RunResult& run, double pointSize,
                std::size_t maxPanels) const;

  struct Bucket {
    long long index;
    double time;  // of its first price
    double bidLow, bidHigh, askLow, askHigh;
  };
  struct Level {
    double time, stopLoss, takeProfit;
  };
  // Twice as wide buckets, half as many.
  static std::vector<Bucket> Widen(const std::vector<Bucket>& buckets);
  struct Series {
    double origin = 0;
    double width = 1;  // seconds per bucket
    bool started = false;
    std::vector<Bucket> buckets;
    std::vector<Level> levels;
  };
  // What was recorded for one order, for the other writers that draw it.
  [[nodiscard]] const Series& OrderSeries(std::size_t order) const { return series_.at(order); }

 private:
  std::vector<Series> series_;
};

}  // namespace tarnvex::replay
