#include "engine/scheduler.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarnvex::replay {
namespace {

// In waves a unit plays this many rows a task (a chunk is at most as
// long): few enough that the units working on them find them in the
// cache, enough that handing them out costs nothing.
constexpr std::size_t kChunkRows = 16384;
// Streaming, the parsing holds the other threads for milliseconds at a
// time, and a unit that gave up its thread after every chunk would wait
// that long for the next: it plays up to eight chunks a task.
constexpr std::size_t kStreamingTaskRows = 8 * kChunkRows;
// Blocks of the file handed to the units and not yet done with by all of
// them; the reader waits beyond that, so memory stays bounded (the reader
// sizes the blocks of ticks and of bars to take about as much).
constexpr std::size_t kBlocksAhead = 8;

}  // namespace

Scheduler::Scheduler(ThreadPool& pool, std::vector<Unit>& units,
                     std::span<const StreamSpec> streams, const EngineOptions& options,
                     bool streaming)
    : pool_(pool), units_(units), streams_(streams), options_(options), streaming_(streaming) {}

Scheduler::~Scheduler() {
  pool_.Cancel();
  try {
    pool_.Wait();
  } catch (...) {
    // The first error is already on its way to the caller.
  }
}

void Scheduler::Publish(std::shared_ptr<const PriceBlock> block) {
  std::unique_lock lock(mutex_);
  const std::size_t index = blocks_.size();
  std::size_t rows = chunks_.empty() ? 0 : chunks_.back().rowsToEnd;
  for (std::size_t from = 0; from < block->rows; from += kChunkRows) {
    const std::size_t to = std::min(block->rows, from + kChunkRows);
    rows += to - from;
    chunks_.push_back(Chunk{index, from, to, to == block->rows, rows});
  }
  blocks_.push_back(std::move(block));
  unfinished_.push_back(waveLast_ - waveFirst_);
  if (!streaming_) {
    return;  // kept for the waves
  }
  if (waveLast_ == waveFirst_) {
    // No unit to play it: only the count of prices is wanted.
    blocks_.back().reset();
    return;
  }
  ++blocksAhead_;
  for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
    QueueLocked(u);
  }
  lock.unlock();
  WaitUntil([this] { return blocksAhead_ < kBlocksAhead; });
}

void Scheduler::QueueLocked(std::size_t u) {
  Unit& unit = units_[u];
  if (unit.queued || unit.next >= chunks_.size()) {
    return;
  }
  const std::size_t played = unit.next == 0 ? 0 : chunks_[unit.next - 1].rowsToEnd;
  if (chunks_.back().rowsToEnd - played < kChunkRows && !ended_ &&
      !(streaming_ && blocksAhead_ >= kBlocksAhead)) {
    return;  // more is on its way
  }
  unit.queued = true;
  pool_.Submit([this, u] { Play(u); });
}

void Scheduler::Play(std::size_t u) {
  Unit& unit = units_[u];
  const StreamSpec& stream = streams_[unit.stream];
  const std::size_t rows = streaming_ ? kStreamingTaskRows : kChunkRows;
  std::size_t played = 0;
  std::unique_lock lock(mutex_);
  while (played < rows && unit.next < chunks_.size() && !error_) {
    const Chunk chunk = chunks_[unit.next];
    const std::size_t index = unit.next;
    // The block stays until this unit is done with it.
    const PriceBlock* block = blocks_[chunk.block].get();
    lock.unlock();
    // Asked before every chunk: without threads, the caller plays chunk
    // after chunk before it waits again.
    if (options_.stop.stop_requested()) {
      Fail(std::make_exception_ptr(Cancelled()));
      return;
    }
    try {
      if (stream.points == PathPoints::Ticks) {
        unit.simulation->Feed(std::span<const Quote>(block->streams[unit.stream])
                                  .subspan(chunk.from, chunk.to - chunk.from));
      } else {
        unit.simulation->Feed(
            std::span<const Bar>(block->bars).subspan(chunk.from, chunk.to - chunk.from), stream,
            options_.spreadPoints, unit.sells ? &streams_[*unit.sells] : nullptr);
      }
      if (unit.combiner != nullptr) {
        std::vector<EquityMark> marks = unit.combiner->Spare();
        const EquitySpan span = unit.simulation->SwapMarks(marks);
        unit.combiner->Hand(index, chunk.to - chunk.from, std::move(marks), span);
      }
    } catch (...) {
      Fail(std::current_exception());
      return;
    }
    played += chunk.to - chunk.from;
    lock.lock();
    ++unit.next;
    if (chunk.lastOfBlock && --unfinished_[chunk.block] == 0 && streaming_) {
      blocks_[chunk.block].reset();
      --blocksAhead_;
      changed_.notify_all();
    }
  }
  if (error_) {
    return;
  }
  unit.queued = false;
  // Back of the queue: every unit plays its rows before any plays more, so
  // they all work on the same ones.
  QueueLocked(u);
  if (!unit.queued && ended_ && unit.next >= chunks_.size()) {
    ++waveDone_;
    changed_.notify_all();
  }
}

void Scheduler::Fail(std::exception_ptr error) {
  const std::lock_guard lock(mutex_);
  if (!error_) {
    error_ = std::move(error);
  }
  changed_.notify_all();
}

void Scheduler::WaitUntil(const std::function<bool()>& done) {
  pool_.RunQueued();
  std::unique_lock lock(mutex_);
  while (!done() && !error_) {
    changed_.wait_for(lock, std::chrono::milliseconds(100));
    if (options_.stop.stop_requested()) {
      lock.unlock();
      throw Cancelled();
    }
    if (options_.progress && !streaming_) {
      std::size_t played = 0;
      for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
        played += units_[u].next;
      }
      lock.unlock();
      options_.progress(waveFirst_ * chunks_.size() + played, units_.size() * chunks_.size());
      lock.lock();
    }
  }
  if (error_) {
    std::rethrow_exception(error_);
  }
}

void Scheduler::StartWave(std::size_t first, std::size_t last) {
  const std::lock_guard lock(mutex_);
  waveFirst_ = first;
  waveLast_ = last;
  waveDone_ = 0;
  std::fill(unfinished_.begin(), unfinished_.end(), last - first);
  for (std::size_t u = first; u < last; ++u) {
    units_[u].next = 0;
  }
}

void Scheduler::FinishWave() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
      QueueLocked(u);
      if (!units_[u].queued) {
        ++waveDone_;
      }
    }
  }
  WaitUntil([this] { return waveDone_ == waveLast_ - waveFirst_; });
}

}  // namespace tarnvex::replay
