#include "engine/equity_combiner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace tarnvex::replay {

void EquityCombiner::Hand(std::size_t chunk, std::size_t rows, std::vector<EquityMark> marks,
                          const EquitySpan& span) {
  std::unique_lock lock(mutex_);
  Pending& pending = pending_[chunk];
  pending.rows = rows;
  room_ = std::max(room_, rows * perRow_);
  if (marks.empty()) {
    // A unit without an order open here hands its vector back at once:
    // held until the chunk is summed, the vectors of every unit idle in
    // every chunk in flight would each be fresh memory.
    spare_.push_back(std::move(marks));
  } else {
    pending.marks.push_back(std::move(marks));
  }
  ++pending.handed;
  pending.least += span.least;
  pending.most += span.most;
  pending.change += span.to - span.from;
  if (fold_.Sampled()) {
    const bool completed = pending.handed == units_;
    if (completed) {
      complete_.push_back(chunk);
    }
    // The unit that completes a chunk is the slowest of them: while a unit
    // plays ahead of it (it will hand in more), that one sums the chunk,
    // two at a time. The last hand of all sums what is left.
    const bool ahead = pending_.rbegin()->first > chunk;
    if (completed && ahead) {
      return;
    }
    for (std::size_t summed = 0; !complete_.empty() && (!ahead || summed < 2); ++summed) {
      Pending& next = pending_.at(complete_.front());
      complete_.pop_front();
      Places places;
      if (!sparePlaces_.empty()) {
        places = std::move(sparePlaces_.back());
        sparePlaces_.pop_back();
      }
      Condensed condensed;
      if (!spareCondensed_.empty()) {
        condensed = std::move(spareCondensed_.back());
        spareCondensed_.pop_back();
      }
      // The entry stays, not ready, until it is summed.
      lock.unlock();
      Condense(next, places, condensed);
      lock.lock();
      sparePlaces_.push_back(std::move(places));
      // Its marks are summed up: their memory goes to the next chunks.
      Release(next);
      next.condensed = std::move(condensed);
      next.ready = true;
    }
  }
  // Every unit plays the chunks in order, so they are complete in order;
  // sampled, they may be ready out of it.
  for (auto it = pending_.find(next_); it != pending_.end(); it = pending_.find(next_)) {
    if (fold_.Sampled()) {
      if (!it->second.ready) {
        break;
      }
      FoldIn(it->second.condensed);
      spareCondensed_.push_back(std::move(it->second.condensed));
    } else {
      if (it->second.handed != units_) {
        break;
      }
      Sum(it->second);
    }
    Release(it->second);
    pending_.erase(it);
    ++next_;
  }
}

void EquityCombiner::Release(Pending& pending) {
  for (std::vector<EquityMark>& done : pending.marks) {
    done.clear();
    spare_.push_back(std::move(done));
  }
  pending.marks.clear();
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

// Only the places from the first marked to the last: most chunks of a
// replay of many units have no marks at all, or few.
void EquityCombiner::Scatter(const Pending& pending, Places& places) const {
  const auto placeOf = [&](const EquityMark& mark) {
    const std::uint32_t at = mark.Place();
    return (static_cast<std::size_t>(at / 4) * perRow_) + (at % 4);
  };
  std::size_t first = pending.rows * perRow_;
  std::size_t end = 0;
  for (const std::vector<EquityMark>& marks : pending.marks) {
    if (!marks.empty()) {  // in the order of their places
      first = std::min(first, placeOf(marks.front()));
      end = std::max(end, placeOf(marks.back()) + 1);
    }
  }
  first = std::min(first, end);
  places.change.assign(end - first, 0);
  places.time.resize(end - first);
  places.changed.assign(end - first, false);
  places.closed.clear();
  for (const std::vector<EquityMark>& marks : pending.marks) {
    for (const EquityMark& mark : marks) {
      const std::size_t place = placeOf(mark) - first;
      places.change[place] += mark.Change();
      places.time[place] = mark.time;
      places.changed[place] = true;
      if ((mark.place & EquityMark::kClosedAt) != 0) {
        places.closed.push_back(place);
      }
    }
  }
  // Few prices close orders: their places in order, each once.
  std::sort(places.closed.begin(), places.closed.end());
  places.closed.erase(std::unique(places.closed.begin(), places.closed.end()), places.closed.end());
}

// The sum price by price: the fold sees the prices at which the sum moved.
// A chunk whose sum stays where the fold changes nothing (the orders of a
// replay are open across most chunks, and most lie below the peak and
// above the deepest fall) only moves the sum on.
void EquityCombiner::Sum(const Pending& pending) {
  if (const std::optional<EquityFold::Band> band = fold_.Unchanging();
      band && pending.least > band->above && pending.most <= band->upTo) {
    equity_ += pending.change;
    return;
  }
  Scatter(pending, places_);
  std::size_t close = 0;
  for (std::size_t p = 0; p < places_.change.size(); ++p) {
    if (places_.changed[p] && places_.change[p] != 0) {
      equity_ += places_.change[p];
      fold_.See(places_.time[p], equity_);
    }
    if (close < places_.closed.size() && places_.closed[close] == p) {
      fold_.SeeClose(places_.time[p], equity_);
      ++close;
    }
  }
}

// The same order of prices as Sum, without the sum before the chunk (the
// chunks before may not be summed yet): a run ends with its minute or at
// a close, as the curve's rows do.
void EquityCombiner::Condense(const Pending& pending, Places& places, Condensed& out) {
  // The units' marks merged by place (each unit's are in the order of
  // their places, a unit at most two at one): few units have orders open
  // in a chunk, and their marks are far fewer than the chunk's places
  // times the units.
  std::vector<std::size_t>& next = places.next;
  next.assign(pending.marks.size(), 0);
  out.moved.clear();
  out.runs.clear();
  WidePoints sum = 0;
  bool open = false;
  double minuteEnd = 0;
  for (;;) {
    std::uint32_t place = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t u = 0; u < next.size(); ++u) {
      if (next[u] < pending.marks[u].size()) {
        place = std::min(place, pending.marks[u][next[u]].Place());
      }
    }
    if (place == std::numeric_limits<std::uint32_t>::max()) {
      break;
    }
    WidePoints change = 0;
    double time = 0;
    bool closed = false;
    for (std::size_t u = 0; u < next.size(); ++u) {
      const std::vector<EquityMark>& marks = pending.marks[u];
      for (; next[u] < marks.size() && marks[next[u]].Place() == place; ++next[u]) {
        const EquityMark& mark = marks[next[u]];
        change += mark.Change();
        time = mark.time;
        closed = closed || (mark.place & EquityMark::kClosedAt) != 0;
      }
    }
    if (change != 0) {
      sum += change;
      if (!open || time >= minuteEnd) {
        out.runs.push_back(Run{time, sum, sum, sum, out.moved.size(), out.moved.size(), false});
        minuteEnd = (std::floor(time / 60) + 1) * 60;
        open = true;
      }
      Run& run = out.runs.back();
      run.least = std::min(run.least, sum);
      run.most = std::max(run.most, sum);
      run.last = sum;
      out.moved.push_back(Moved{time, sum});
      run.end = out.moved.size();
    }
    if (closed) {
      out.runs.push_back(Run{time, sum, sum, sum, out.moved.size(), out.moved.size(), true});
      open = false;
    }
  }
  out.change = sum;
}

// A run that stays in the drawdown's band changes only the curve's minute;
// any other is folded price by price, as Sum would.
void EquityCombiner::FoldIn(const Condensed& condensed) {
  const WidePoints before = equity_;
  std::optional<EquityFold::Band> band = fold_.DrawdownUnchanging();
  for (const Run& run : condensed.runs) {
    if (run.close) {
      fold_.SeeClose(run.time, before + run.last);
    } else if (band && before + run.least > band->above && before + run.most <= band->upTo) {
      fold_.SampleRun(run.time, before + run.least, before + run.last);
    } else {
      for (std::size_t i = run.first; i < run.end; ++i) {
        fold_.See(condensed.moved[i].time, before + condensed.moved[i].sum);
      }
      band = fold_.DrawdownUnchanging();
    }
  }
  equity_ = before + condensed.change;
}

}  // namespace tarnvex::replay
