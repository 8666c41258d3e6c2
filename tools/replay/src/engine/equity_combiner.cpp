#include "engine/equity_combiner.h"

#include <limits>
#include <utility>

namespace tarnvex::replay {

void EquityCombiner::Hand(std::size_t chunk, std::size_t unit, std::vector<EquityMark> marks) {
  const std::lock_guard lock(mutex_);
  Pending& pending = pending_[chunk];
  pending.marks.resize(units_);
  pending.marks[unit] = std::move(marks);
  ++pending.handed;
  // Chunks are summed in order: a later one may be complete first.
  for (auto it = pending_.find(next_); it != pending_.end() && it->second.handed == units_;
       it = pending_.find(next_)) {
    Sum(it->second.marks);
    pending_.erase(it);
    ++next_;
  }
}

// Merges the units' marks of one chunk by their place in the stream; a unit
// without a mark at a price keeps its equity of the last.
void EquityCombiner::Sum(std::vector<std::vector<EquityMark>>& marks) {
  std::vector<std::size_t> head(units_, 0);
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  for (;;) {
    std::uint64_t at = kNone;
    for (std::size_t u = 0; u < units_; ++u) {
      if (head[u] < marks[u].size() && marks[u][head[u]].at < at) {
        at = marks[u][head[u]].at;
      }
    }
    if (at == kNone) {
      return;
    }
    double time = 0;
    for (std::size_t u = 0; u < units_; ++u) {
      if (head[u] < marks[u].size() && marks[u][head[u]].at == at) {
        equity_[u] = marks[u][head[u]].equity;
        time = marks[u][head[u]].time;
        ++head[u];
      }
    }
    WidePoints total = 0;
    for (const WidePoints equity : equity_) {
      total += equity;
    }
    fold_.See(time, FromWide(total));
  }
}

}  // namespace tarnvex::replay
