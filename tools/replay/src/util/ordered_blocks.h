// Blocks worked on in parallel and handed back in the order they came in:
// the price file is parsed block by block on the pool, and its rows must
// still reach the replays in file order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "util/thread_pool.h"

namespace tarnvex::replay {

template <typename Block>
class OrderedBlocks {
 public:
  explicit OrderedBlocks(ThreadPool& pool) : pool_(pool) {}
  // Work still queued or running refers to the blocks: the queued work is
  // dropped, the running work waited for.
  ~OrderedBlocks() {
    std::unique_lock lock(mutex_);
    if (outstanding_ > 0) {
      lock.unlock();
      pool_.Cancel();
      lock.lock();
      changed_.wait(lock, [this] { return outstanding_ == 0; });
    }
  }
  OrderedBlocks(const OrderedBlocks&) = delete;
  OrderedBlocks& operator=(const OrderedBlocks&) = delete;

  // Queues work on block on the pool, ahead of other work: what waits for
  // the blocks should not wait behind it.
  void Push(std::unique_ptr<Block> block, std::function<void(Block&)> work) {
    auto entry = std::make_shared<Entry>();
    entry->block = std::move(block);
    {
      const std::lock_guard lock(mutex_);
      entries_.push_back(entry);
      ++outstanding_;
    }
    // The ticket reports the work done when the task lets go of it: after
    // running, or unrun when a cancelled pool drops the task.
    auto ticket = std::make_shared<Ticket>(this, entry);
    pool_.Submit(
        [ticket, work = std::move(work)] {
          try {
            work(*ticket->entry->block);
          } catch (...) {
            ticket->entry->error = std::current_exception();
          }
          ticket->ran = true;
        },
        /*urgent=*/true);
  }

  [[nodiscard]] std::size_t Pending() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
  }

  // The oldest block pushed, once its work is done; rethrows what that work
  // threw. Null when nothing is pending.
  std::unique_ptr<Block> Take() {
    std::shared_ptr<Entry> entry;
    {
      const std::lock_guard lock(mutex_);
      if (entries_.empty()) {
        return nullptr;
      }
      entry = entries_.front();
    }
    pool_.RunQueued();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entry->done; });
    entries_.pop_front();
    lock.unlock();
    if (entry->error) {
      std::rethrow_exception(entry->error);
    }
    return std::move(entry->block);
  }

 private:
  struct Entry {
    std::unique_ptr<Block> block;
    std::exception_ptr error;
    bool done = false;
  };
  struct Ticket {
    Ticket(OrderedBlocks* from, std::shared_ptr<Entry> of) : owner(from), entry(std::move(of)) {}
    ~Ticket() {
      if (!ran) {
        entry->error = std::make_exception_ptr(std::runtime_error("cancelled"));
      }
      const std::lock_guard lock(owner->mutex_);
      entry->done = true;
      --owner->outstanding_;
      owner->changed_.notify_all();
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    OrderedBlocks* owner;
    std::shared_ptr<Entry> entry;
    bool ran = false;
  };

  ThreadPool& pool_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Entry>> entries_;
  std::size_t outstanding_ = 0;
};

}  // namespace tarnvex::replay
