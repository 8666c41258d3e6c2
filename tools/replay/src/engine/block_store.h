// The blocks of prices the units share: each block of rows the reader
// hands over becomes a PriceBlock, and a block's memory is used again once
// every unit is done with it.
#pragma once

#include <tarnvex/replay/prices.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "model/quote_stream.h"

namespace tarnvex::replay {

class BlockStore {
 public:
  // askFromSpread: trades, whose ask lies spreadPoints above the price;
  // spreadPoints also stands in for the spread of bars without one.
  BlockStore(std::span<const StreamSpec> streams, bool askFromSpread, double spreadPoints)
      : streams_(streams), askFromSpread_(askFromSpread), spreadPoints_(spreadPoints) {}
  BlockStore(const BlockStore&) = delete;
  BlockStore& operator=(const BlockStore&) = delete;

  // The block of these rows. Ticks are the quotes already, and bars are
  // kept as they are: the block takes them over, and rows gets memory of an
  // earlier block back.
  std::shared_ptr<PriceBlock> Make(std::vector<Quote>& rows);
  std::shared_ptr<PriceBlock> Make(std::vector<Bar>& rows);

 private:
  // A block from the spares, or a new one. Its deleter hands it back here,
  // so the store must outlive every block it made.
  std::shared_ptr<PriceBlock> Fresh();

  std::span<const StreamSpec> streams_;
  bool askFromSpread_;
  double spreadPoints_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PriceBlock>> spare_;
};

}  // namespace tarnvex::replay
