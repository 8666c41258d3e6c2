/*
 * Condenses each order's prices into lows and highs per stretch of time, counted from that order's
 * first price. When an order has more than 1600 buckets, neighbours are merged and the width
 * doubles, so its price memory stays bounded however long the file. Levels are appended as they
 * come, without such a limit.
 */
#include "model/chart_recorder.h"

#include <algorithm>
#include <cmath>

namespace tarnvex::replay {
namespace {

constexpr std::size_t kMostBuckets = 1600;

}  // namespace

std::vector<ChartSeries::Bucket> WidenBuckets(const std::vector<ChartSeries::Bucket>& buckets) {
  std::vector<ChartSeries::Bucket> merged;
  merged.reserve(buckets.size() / 2 + 1);
  for (const ChartSeries::Bucket& b : buckets) {
    // Buckets 6 and 7 both become 3. Comparing with the last one is enough because indexes rise,
    // and the merged bucket keeps the earlier time.
    const long long wide = b.index / 2;
    if (!merged.empty() && merged.back().index == wide) {
      ChartSeries::Bucket& m = merged.back();
      m.bidLow = std::min(m.bidLow, b.bidLow);
      m.bidHigh = std::max(m.bidHigh, b.bidHigh);
      m.askLow = std::min(m.askLow, b.askLow);
      m.askHigh = std::max(m.askHigh, b.askHigh);
    } else {
      merged.push_back(ChartSeries::Bucket{wide, b.time, b.bidLow, b.bidHigh, b.askLow, b.askHigh});
    }
  }
  return merged;
}

ChartRecorder::ChartRecorder(std::size_t orders, std::size_t drawn)
    : series_(std::min(orders, drawn)) {}

void ChartRecorder::OnPrice(std::size_t order, double time, double bid, double ask) {
  if (order >= series_.size()) {
    return;
  }
  ChartSeries& s = series_[order];
  if (!s.started) {
    s.origin = time;
    s.started = true;
  }
  // With origin 100 and width 2, time 105 falls in bucket 2. Just the last bucket is compared, so
  // prices must come in time order.
  const auto index = static_cast<long long>(std::floor((time - s.origin) / s.width));
  if (!s.buckets.empty() && s.buckets.back().index == index) {
    ChartSeries::Bucket& b = s.buckets.back();
    b.bidLow = std::min(b.bidLow, bid);
    b.bidHigh = std::max(b.bidHigh, bid);
    b.askLow = std::min(b.askLow, ask);
    b.askHigh = std::max(b.askHigh, ask);
    return;
  }
  s.buckets.push_back(ChartSeries::Bucket{index, time, bid, bid, ask, ask});
  if (s.buckets.size() > kMostBuckets) {
    // Indexes and width must change together: halved indexes match what the doubled width gives
    // for later prices.
    s.buckets = WidenBuckets(s.buckets);
    s.width *= 2;
  }
}

void ChartRecorder::OnLevels(std::size_t order, double time, double stopLoss, double takeProfit) {
  if (order < series_.size()) {
    series_[order].levels.push_back(ChartSeries::Level{time, stopLoss, takeProfit});
  }
}

}  // namespace tarnvex::replay
