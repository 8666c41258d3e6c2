// The equity of a replay whose orders several units play side by side:
// each unit hands in the marks of every chunk it played, and once every
// unit has handed in a chunk, the chunks up to it are summed in the order
// of their prices and folded, then let go of. Memory stays bounded by the
// chunks some unit has played and another has not.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "model/equity_fold.h"

namespace tarnvex::replay {

class EquityCombiner {
 public:
  explicit EquityCombiner(std::size_t units) : units_(units), equity_(units, 0) {}
  // Thread-safe. Every unit hands in every chunk, in the order it plays
  // them, marks or none.
  void Hand(std::size_t chunk, std::size_t unit, std::vector<EquityMark> marks);
  [[nodiscard]] const EquityFold& Fold() const { return fold_; }

 private:
  struct Pending {
    std::vector<std::vector<EquityMark>> marks;
    std::size_t handed = 0;
  };
  void Sum(std::vector<std::vector<EquityMark>>& marks);

  std::mutex mutex_;
  std::size_t units_;
  std::size_t next_ = 0;  // the next chunk to sum
  std::map<std::size_t, Pending> pending_;
  std::vector<WidePoints> equity_;  // each unit's equity at its last mark
  EquityFold fold_;
};

}  // namespace tarnvex::replay
