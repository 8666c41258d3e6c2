#include "engine/block_store.h"

#include <utility>

namespace tarnvex::replay {

std::shared_ptr<PriceBlock> BlockStore::Fresh() {
  std::unique_ptr<PriceBlock> block;
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!block) {
    block = std::make_unique<PriceBlock>();
    block->streams.resize(streams_.size());
  }
  // A block's memory is used again once every unit is done with it: a
  // fresh one would be faulted in page by page on the reading thread.
  return {block.release(), [this](PriceBlock* done) {
            std::unique_ptr<PriceBlock> owned(done);
            for (std::vector<Quote>& stream : owned->streams) {
              stream.clear();
            }
            owned->bars.clear();
            const std::lock_guard lock(mutex_);
            spare_.push_back(std::move(owned));
          }};
}

// Trades have their ask quoted the spread above the price, which is the
// bid.
std::shared_ptr<PriceBlock> BlockStore::Make(std::vector<Quote>& rows) {
  std::shared_ptr<PriceBlock> block = Fresh();
  block->rows = rows.size();
  if (!askFromSpread_) {
    block->streams[0].swap(rows);
    return block;
  }
  for (std::size_t s = 0; s < streams_.size(); ++s) {
    AppendTrades(rows, streams_[s], spreadPoints_, block->streams[s]);
  }
  return block;
}

std::shared_ptr<PriceBlock> BlockStore::Make(std::vector<Bar>& rows) {
  std::shared_ptr<PriceBlock> block = Fresh();
  block->rows = rows.size();
  block->bars.swap(rows);
  return block;
}

}  // namespace tarnvex::replay
