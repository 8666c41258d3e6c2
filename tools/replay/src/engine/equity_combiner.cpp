#include "engine/equity_combiner.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tarnvex::replay {

void EquityCombiner::Hand(std::size_t chunk, std::uint64_t firstRow, std::size_t rows,
                          std::vector<EquityMark> marks, const EquitySpan& span) {
  const std::lock_guard lock(mutex_);
  Pending& pending = pending_[chunk];
  pending.firstRow = firstRow;
  pending.rows = rows;
  room_ = std::max(room_, rows * perRow_);
  ++pending.handed;
  pending.least += span.least;
  pending.most += span.most;
  pending.change += span.to - span.from;
  pending.closed = pending.closed || span.closed;
  if (!marks.empty()) {
    pending.lastTime = std::max(pending.lastTime, marks.back().time);
  }
  pending.marks.push_back(std::move(marks));
  // Every unit plays the chunks in order, so they are complete in order.
  for (auto it = pending_.find(next_); it != pending_.end() && it->second.handed == units_;
       it = pending_.find(next_)) {
    Sum(it->second);
    for (std::vector<EquityMark>& done : it->second.marks) {
      done.clear();
      spare_.push_back(std::move(done));
    }
    pending_.erase(it);
    ++next_;
  }
}

std::vector<EquityMark> EquityCombiner::Spare() {
  const std::lock_guard lock(mutex_);
  if (spare_.empty()) {
    // Room for a chunk's places at once rather than growing to it.
    std::vector<EquityMark> fresh;
    fresh.reserve(room_);
    return fresh;
  }
  std::vector<EquityMark> spare = std::move(spare_.back());
  spare_.pop_back();
  return spare;
}

// The units' changes by their place in the chunk, then the sum price by
// price: the fold sees the prices at which the sum moved. A chunk whose
// sum stays where the fold changes nothing (the orders of a replay are
// open across most chunks, and most lie below the peak and above the
// deepest fall) only moves the sum on; with the curve, only one inside
// the minute and without a close (its last sum is the minute's last).
void EquityCombiner::Sum(const Pending& pending) {
  if (const std::optional<EquityFold::Band> band = fold_.Unchanging();
      band && pending.least > band->above && pending.most <= band->upTo &&
      (!fold_.Sampled() || (!pending.closed && pending.lastTime < band->until))) {
    equity_ += pending.change;
    fold_.Settle(equity_);
    return;
  }
  const std::size_t places = pending.rows * perRow_;
  change_.assign(places, 0);
  time_.resize(places);
  changed_.assign(places, false);
  closed_.clear();
  for (const std::vector<EquityMark>& marks : pending.marks) {
    for (const EquityMark& mark : marks) {
      const std::uint64_t at = mark.at & ~kClosedAt;
      const std::size_t place =
          static_cast<std::size_t>((at / 4) - pending.firstRow) * perRow_ + at % 4;
      change_[place] += mark.change;
      time_[place] = mark.time;
      changed_[place] = true;
      if (at != mark.at) {
        closed_.push_back(place);
      }
    }
  }
  // Few prices close orders: their places in order, each once.
  std::sort(closed_.begin(), closed_.end());
  closed_.erase(std::unique(closed_.begin(), closed_.end()), closed_.end());
  std::size_t close = 0;
  for (std::size_t p = 0; p < places; ++p) {
    if (changed_[p] && change_[p] != 0) {
      equity_ += change_[p];
      fold_.See(time_[p], equity_);
    }
    if (close < closed_.size() && closed_[close] == p) {
      fold_.SeeClose(time_[p], equity_);
      ++close;
    }
  }
}

}  // namespace tarnvex::replay
