// Plays the units over the blocks of prices on the pool. Each block is cut
// into chunks of rows; a unit plays the chunks in order, a few thousand
// rows a task, and goes to the back of the queue after each, so that the
// units of a wave all work on the same rows while they are in the cache.
// Streaming, a block is let go of once every unit of the wave has played
// it, and the reader waits while too many are ahead; in waves, every block
// is kept for the next wave.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "engine/unit_plan.h"
#include "model/quote_stream.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

class Scheduler {
 public:
  Scheduler(ThreadPool& pool, std::vector<Unit>& units, std::span<const StreamSpec> streams,
            const EngineOptions& options, bool streaming);
  // On an error the tasks still queued are dropped and the running ones
  // waited for: they refer to the units and to the scheduler.
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  [[nodiscard]] bool Streaming() const { return streaming_; }

  // The next block of the file, for the units of the wave. Streaming, it
  // returns once few enough blocks are ahead of the slowest unit.
  void Publish(std::shared_ptr<const PriceBlock> block);
  // Units [first, last) (each with its Simulation) play from the first
  // chunk on.
  void StartWave(std::size_t first, std::size_t last);
  // Every chunk of the file is known: waits until the units of the wave
  // have played them all. Throws what a unit threw, or Cancelled.
  void FinishWave();

 private:
  // Rows [from, to) of one block, and the rows of every chunk up to this
  // one's end.
  struct Chunk {
    std::size_t block;
    std::size_t from, to;
    bool lastOfBlock;
    std::size_t rowsToEnd;
  };

  void WaitUntil(const std::function<bool()>& done);
  void Play(std::size_t unit);
  // Queues the unit if it has rows to play: a task's worth, or what is left
  // at the end, or whatever it has while the reader waits for it.
  void QueueLocked(std::size_t unit);
  void Fail(std::exception_ptr error);

  ThreadPool& pool_;
  std::vector<Unit>& units_;
  std::span<const StreamSpec> streams_;
  const EngineOptions& options_;
  bool streaming_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<const PriceBlock>> blocks_;
  std::vector<std::size_t> unfinished_;  // per block: units of the wave not done with it
  std::vector<Chunk> chunks_;
  std::size_t waveFirst_ = 0, waveLast_ = 0;
  std::size_t waveDone_ = 0;     // units of the wave that have played every chunk
  bool ended_ = false;           // every chunk of the file is known
  std::size_t blocksAhead_ = 0;  // handed out and not yet let go of
  std::exception_ptr error_;
};

}  // namespace tarnvex::replay
