// The equity of a replay whose orders several units play side by side:
// each unit hands in the changes of its equity in every chunk it played,
// and once every unit has handed in a chunk, the chunk's changes are
// summed in the order of its prices and folded, then let go of. Memory
// stays bounded by the chunks some unit has played and another has not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "model/equity_fold.h"

namespace tarnvex::replay {

class EquityCombiner {
 public:
  // perRow: the prices of a row, 1 for ticks, 4 for a bar's path (a tick's
  // place is its row times 4).
  EquityCombiner(std::size_t units, std::size_t perRow) : units_(units), perRow_(perRow) {}
  // Thread-safe. Every unit hands in every chunk (of rows rows of the
  // stream) in the order it plays them, with changes or none and the span
  // of its equity over them; a mark's place counts from the chunk's first
  // row.
  void Hand(std::size_t chunk, std::size_t rows, std::vector<EquityMark> marks,
            const EquitySpan& span);
  // An empty vector for the next chunk's marks, with room from one summed
  // before: the marks of every chunk would otherwise be fresh memory.
  std::vector<EquityMark> Spare();
  [[nodiscard]] const EquityFold& Fold() const { return fold_; }
  // Before the first Hand: see EquityFold::Track.
  void TrackBalance(double balance, double pointValue) { fold_.Track(balance, pointValue); }
  // Before the first Hand: see EquityFold::SampleCurve. Sampled, each
  // chunk is summed by the unit that completes it, off the lock, into the
  // runs of the curve's minutes; the fold then takes the chunks in order.
  void SampleCurve(bool sampled) { fold_.SampleCurve(sampled); }

 private:
  // A chunk's sum price by price, relative to the sum before the chunk:
  // the prices it moved at, and those cut into runs inside one minute
  // between closes, with their least, most and last sum.
  struct Moved {
    double time;
    WidePoints sum;
  };
  struct Run {
    double time;  // of its first price
    WidePoints least, most, last;
    std::size_t first, end;  // its prices among moved
    bool close;              // instead, orders closed at time, at the sum last
  };
  struct Condensed {
    std::vector<Moved> moved;
    std::vector<Run> runs;
    WidePoints change = 0;
  };
  // One chunk's changes and times by place from its first marked, reused.
  struct Places {
    std::vector<WidePoints> change;
    std::vector<double> time;
    std::vector<bool> changed;
    std::vector<std::size_t> closed;  // the places some unit closed orders at
    std::vector<std::size_t> next;    // sampled: each unit's next mark
  };
  struct Pending {
    std::size_t rows = 0;
    std::vector<std::vector<EquityMark>> marks;
    std::size_t handed = 0;
    // The units' spans summed: bounds of the sum at every price of the
    // chunk, and its change over the chunk.
    WidePoints least = 0;
    WidePoints most = 0;
    WidePoints change = 0;
    bool ready = false;  // sampled: condensed, waiting for the chunks before
    Condensed condensed;
  };
  // The units' changes by place, then in the order of the places.
  void Scatter(const Pending& pending, Places& places) const;
  void Sum(const Pending& pending);
  static void Condense(const Pending& pending, Places& places, Condensed& out);
  void FoldIn(const Condensed& condensed);
  void Release(Pending& pending);

  std::mutex mutex_;
  std::size_t units_;
  std::size_t perRow_;
  std::size_t next_ = 0;  // the next chunk to sum
  std::size_t room_ = 0;  // the most places of a chunk so far
  std::map<std::size_t, Pending> pending_;
  std::deque<std::size_t> complete_;  // sampled: handed in by every unit, not yet summed
  WidePoints equity_ = 0;             // the sum after the last price summed
  Places places_;                     // for Sum, under the lock
  std::vector<Places> sparePlaces_;
  std::vector<Condensed> spareCondensed_;
  std::vector<std::vector<EquityMark>> spare_;
  EquityFold fold_;
};

}  // namespace tarnvex::replay
