// What the chart and the report draw of each order, recorded as the host
// sees it: its prices as a bounded number of time buckets (the low and high
// of each), so a chart of a huge file takes little memory, and its levels.
#pragma once

#include <tarnvex/replay/results.h>

#include <cstddef>
#include <utility>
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
  // What was recorded, one series per recorded order.
  std::vector<ChartSeries> Take() { return std::move(series_); }

 private:
  std::vector<ChartSeries> series_;
};

// Twice as wide buckets, half as many.
std::vector<ChartSeries::Bucket> WidenBuckets(const std::vector<ChartSeries::Bucket>& buckets);

}  // namespace tarnvex::replay
