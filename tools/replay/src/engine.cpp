#include "engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>

#include "skipped_rows.h"

namespace tarnvex::replay {
namespace {

// Units take the quotes in chunks of this many rows: small enough that the
// units working on one chunk find it in the cache, large enough that the
// handing out costs nothing.
constexpr std::size_t kChunkRows = 16384;
// Blocks of the file handed to the units and not yet done with by all of
// them; the reader waits beyond that, so memory stays bounded.
constexpr std::size_t kBlocksAhead = 8;

// A unit's orders are a subset of its replay's: it reports them under
// their number in the replay.
class RenumberingObserver final : public Observer {
 public:
  RenumberingObserver(Observer* target, const std::vector<std::size_t>& index)
      : target_(target), index_(index) {}
  void OnPrice(std::size_t order, double time, double bid, double ask) override {
    target_->OnPrice(index_[order], time, bid, ask);
  }
  void OnLevels(std::size_t order, double time, double stopLoss, double takeProfit) override {
    target_->OnLevels(index_[order], time, stopLoss, takeProfit);
  }

 private:
  Observer* target_;
  const std::vector<std::size_t>& index_;
};

struct Unit {
  std::size_t replay = 0;
  std::size_t stream = 0;
  std::vector<OrderRequest> orders;
  std::vector<std::size_t> index;  // the unit's order -> the replay's order
  std::unique_ptr<RenumberingObserver> observer;
  std::unique_ptr<Simulation> simulation;
  std::size_t next = 0;  // the next chunk to play
  bool queued = false;   // a task to play it is on the pool
  std::vector<OrderResult> results;
};

// Rows [from, to) of one block.
struct Chunk {
  std::size_t block;
  std::size_t from, to;
  bool lastOfBlock;
};

class Engine {
 public:
  Engine(ThreadPool& pool, std::span<const OrderRequest> orders,
         std::span<const ReplayRequest> requests, const EngineOptions& options,
         const PriceReader& reader);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  std::vector<RunResult> Run(PriceReader& reader);

 private:
  std::size_t StreamOf(const StreamSpec& spec);
  std::shared_ptr<QuoteBlock> FreshBlock();
  template <typename Row>
  void Convert(std::vector<Row>& rows, QuoteBlock& block) const;
  template <typename Row>
  void Read(PriceReader& reader);
  void Publish(std::shared_ptr<const QuoteBlock> block);
  void StartWave(std::size_t first, std::size_t last);
  void FinishWave();
  void WaitUntil(const std::function<bool()>& done);
  void Play(std::size_t unit);
  void QueueLocked(std::size_t unit);
  void Fail(std::exception_ptr error);

  ThreadPool& pool_;
  std::span<const OrderRequest> orders_;
  std::span<const ReplayRequest> requests_;
  const EngineOptions& options_;
  bool askFromSpread_;
  std::vector<StreamSpec> streams_;
  std::vector<std::size_t> replayStream_;  // a stream of each replay, for its count of prices
  std::vector<Unit> units_;
  bool streaming_ = true;

  // The blocks' memory for use again; declared before the blocks, whose
  // release hands it back here, so that it outlives them.
  std::mutex spareMutex_;
  std::vector<std::unique_ptr<QuoteBlock>> spare_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<const QuoteBlock>> blocks_;
  std::vector<std::size_t> unfinished_;  // per block: units of the wave not done with it
  std::vector<Chunk> chunks_;
  std::size_t rows_ = 0;
  TimeSpan span_;
  std::size_t waveFirst_ = 0, waveLast_ = 0;
  std::size_t waveDone_ = 0;  // units of the wave that have played every chunk
  bool ended_ = false;        // every chunk of the file is known
  std::size_t blocksAhead_ = 0;
  std::exception_ptr error_;
};

Engine::Engine(ThreadPool& pool, std::span<const OrderRequest> orders,
               std::span<const ReplayRequest> requests, const EngineOptions& options,
               const PriceReader& reader)
    : pool_(pool),
      orders_(orders),
      requests_(requests),
      options_(options),
      askFromSpread_(reader.AskFromSpread()) {
  const bool bars = reader.Kind() == PriceKind::Bars;
  const std::size_t groups =
      std::max<std::size_t>(1, std::min<std::size_t>(options.groups, orders.size()));
  for (std::size_t r = 0; r < requests.size(); ++r) {
    // Ticks are one stream for buys and sells; a bar's path may show them
    // its prices in different orders.
    std::size_t sideStream[2];
    for (int side = 0; side < 2; ++side) {
      // A spread in points becomes a price with the replay's PointSize.
      const double pointSize = requests[r].settings.params[PointSize];
      sideStream[side] =
          bars ? StreamOf(StreamSpec{PointsFor(requests[r].path, side == 0), pointSize})
               : StreamOf(StreamSpec{PathPoints::Ticks, askFromSpread_ ? pointSize : 0});
    }
    replayStream_.push_back(sideStream[0]);
    const bool split = sideStream[0] != sideStream[1];
    for (std::size_t g = 0; g < groups; ++g) {
      for (int side = 0; side < (split ? 2 : 1); ++side) {
        Unit unit;
        unit.replay = r;
        unit.stream = sideStream[side];
        // Dealt out in turn, so orders near in time fall into different
        // groups.
        for (std::size_t i = g; i < orders.size(); i += groups) {
          if (!split || (orders[i].type == 0) == (side == 0)) {
            unit.orders.push_back(orders[i]);
            unit.index.push_back(i);
          }
        }
        if (!unit.orders.empty()) {
          units_.push_back(std::move(unit));
        }
      }
    }
  }
  streaming_ = units_.size() <= StreamingUnits(pool);
}

Engine::~Engine() {
  // On an error the tasks still queued are dropped and the running ones
  // waited for: they refer to the units.
  pool_.Cancel();
  try {
    pool_.Wait();
  } catch (...) {
    // The first error is already on its way to the caller.
  }
}

std::size_t Engine::StreamOf(const StreamSpec& spec) {
  const auto found = std::find(streams_.begin(), streams_.end(), spec);
  if (found != streams_.end()) {
    return static_cast<std::size_t>(found - streams_.begin());
  }
  streams_.push_back(spec);
  return streams_.size() - 1;
}

std::shared_ptr<QuoteBlock> Engine::FreshBlock() {
  std::unique_ptr<QuoteBlock> block;
  {
    const std::lock_guard lock(spareMutex_);
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!block) {
    block = std::make_unique<QuoteBlock>();
    block->streams.resize(streams_.size());
  }
  // A block's memory is used again once every unit is done with it: a
  // fresh one would be faulted in page by page on the reading thread.
  return {block.release(), [this](QuoteBlock* done) {
            std::unique_ptr<QuoteBlock> owned(done);
            for (std::vector<Quote>& stream : owned->streams) {
              stream.clear();
            }
            const std::lock_guard lock(spareMutex_);
            spare_.push_back(std::move(owned));
          }};
}

// Ticks are the quotes already: the block takes them over. Trades have
// their ask quoted the spread above the price, which is the bid.
template <>
void Engine::Convert(std::vector<Quote>& rows, QuoteBlock& block) const {
  if (!askFromSpread_) {
    block.streams[0].swap(rows);
    return;
  }
  for (std::size_t s = 0; s < streams_.size(); ++s) {
    AppendTrades(rows, streams_[s], options_.spreadPoints, block.streams[s]);
  }
}

template <>
void Engine::Convert(std::vector<Bar>& rows, QuoteBlock& block) const {
  for (std::size_t s = 0; s < streams_.size(); ++s) {
    AppendQuotes(rows, streams_[s], options_.spreadPoints, block.streams[s]);
  }
}

template <typename Row>
void Engine::Read(PriceReader& reader) {
  const std::uint64_t total = reader.TotalBytes();
  const auto consume = [&](std::vector<Row>& rows, std::uint64_t bytes) {
    if (!rows.empty()) {
      std::shared_ptr<QuoteBlock> block = FreshBlock();
      block->rows = rows.size();
      Convert(rows, *block);
      Publish(std::move(block));
    }
    if (options_.progress && streaming_) {
      options_.progress(bytes, total);
    }
  };
  if constexpr (std::is_same_v<Row, Quote>) {
    ReadTicks(reader, pool_, consume);
  } else {
    ReadBars(reader, pool_, consume);
  }
}

void Engine::Publish(std::shared_ptr<const QuoteBlock> block) {
  std::unique_lock lock(mutex_);
  const std::size_t index = blocks_.size();
  for (std::size_t from = 0; from < block->rows; from += kChunkRows) {
    const std::size_t to = std::min(block->rows, from + kChunkRows);
    chunks_.push_back(Chunk{index, from, to, to == block->rows});
  }
  rows_ += block->rows;
  span_.See(block->streams[0].front().time);
  span_.See(block->streams[0].back().time);
  blocks_.push_back(std::move(block));
  unfinished_.push_back(waveLast_ - waveFirst_);
  if (!streaming_) {
    return;  // kept for the waves
  }
  ++blocksAhead_;
  if (waveLast_ == waveFirst_) {
    // No unit to play it: only the count of prices is wanted.
    blocks_.back().reset();
    --blocksAhead_;
    return;
  }
  for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
    QueueLocked(u);
  }
  lock.unlock();
  WaitUntil([this] { return blocksAhead_ < kBlocksAhead; });
}

void Engine::QueueLocked(std::size_t u) {
  Unit& unit = units_[u];
  if (unit.queued || unit.next >= chunks_.size()) {
    return;
  }
  unit.queued = true;
  pool_.Submit([this, u] { Play(u); });
}

void Engine::Play(std::size_t u) {
  Unit& unit = units_[u];
  Chunk chunk{};
  const QuoteBlock* block = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (error_) {
      return;
    }
    chunk = chunks_[unit.next];
    block = blocks_[chunk.block].get();
  }
  try {
    const std::size_t perRow = QuotesPerRow(streams_[unit.stream].points);
    unit.simulation->Feed(std::span<const Quote>(block->streams[unit.stream])
                              .subspan(chunk.from * perRow, (chunk.to - chunk.from) * perRow));
  } catch (...) {
    Fail(std::current_exception());
    return;
  }
  const std::lock_guard lock(mutex_);
  ++unit.next;
  unit.queued = false;
  if (chunk.lastOfBlock && --unfinished_[chunk.block] == 0 && streaming_) {
    blocks_[chunk.block].reset();
    --blocksAhead_;
    changed_.notify_all();
  }
  // Back of the queue: every unit plays a chunk before any plays the next,
  // so they all work on the same one or two chunks.
  QueueLocked(u);
  if (!unit.queued && ended_) {
    ++waveDone_;
    changed_.notify_all();
  }
}

void Engine::Fail(std::exception_ptr error) {
  const std::lock_guard lock(mutex_);
  if (!error_) {
    error_ = std::move(error);
  }
  changed_.notify_all();
}

void Engine::WaitUntil(const std::function<bool()>& done) {
  pool_.RunQueued();
  std::unique_lock lock(mutex_);
  while (!done() && !error_) {
    changed_.wait_for(lock, std::chrono::milliseconds(100));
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

void Engine::StartWave(std::size_t first, std::size_t last) {
  for (std::size_t u = first; u < last; ++u) {
    Unit& unit = units_[u];
    if (options_.observer != nullptr && unit.replay == 0) {
      unit.observer = std::make_unique<RenumberingObserver>(options_.observer, unit.index);
    }
    unit.simulation = std::make_unique<Simulation>(
        requests_[unit.replay].settings, unit.orders, options_.recordEvents, unit.observer.get(),
        options_.broker, QuotesPerRow(streams_[unit.stream].points));
  }
  const std::lock_guard lock(mutex_);
  waveFirst_ = first;
  waveLast_ = last;
  waveDone_ = 0;
  std::fill(unfinished_.begin(), unfinished_.end(), last - first);
}

void Engine::FinishWave() {
  {
    std::unique_lock lock(mutex_);
    ended_ = true;
    for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
      QueueLocked(u);
      if (!units_[u].queued) {
        ++waveDone_;
      }
    }
  }
  WaitUntil([this] { return waveDone_ == waveLast_ - waveFirst_; });
  for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
    Unit& unit = units_[u];
    unit.results = unit.simulation->Finish().orders;
    unit.simulation.reset();
    unit.observer.reset();
  }
}

std::vector<RunResult> Engine::Run(PriceReader& reader) {
  if (streaming_) {
    StartWave(0, units_.size());
  }
  if (reader.Kind() == PriceKind::Ticks) {
    Read<Quote>(reader);
  } else {
    Read<Bar>(reader);
  }
  if (streaming_) {
    FinishWave();
  } else {
    for (std::size_t first = 0; first < units_.size(); first += WaveSize(pool_)) {
      StartWave(first, std::min(units_.size(), first + WaveSize(pool_)));
      {
        const std::lock_guard lock(mutex_);
        for (std::size_t u = waveFirst_; u < waveLast_; ++u) {
          units_[u].next = 0;
        }
      }
      FinishWave();
    }
  }
  std::vector<RunResult> runs(requests_.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    runs[r].orders.resize(orders_.size());
    runs[r].prices = rows_ * QuotesPerRow(streams_[replayStream_[r]].points);
    runs[r].span = span_;
  }
  for (Unit& unit : units_) {
    for (std::size_t i = 0; i < unit.results.size(); ++i) {
      runs[unit.replay].orders[unit.index[i]] = std::move(unit.results[i]);
    }
  }
  for (RunResult& run : runs) {
    run.summary = Summarize(run.orders);
  }
  return runs;
}

}  // namespace

std::size_t StreamingUnits(const ThreadPool& pool) {
  return std::max<std::size_t>(std::size_t{std::max(pool.Threads(), 1u)} * 4, 64);
}

std::size_t WaveSize(const ThreadPool& pool) {
  return std::max<std::size_t>(std::size_t{std::max(pool.Threads(), 1u)} * 16, 256);
}

std::vector<RunResult> RunReplays(PriceReader& reader, ThreadPool& pool,
                                  std::span<const OrderRequest> orders,
                                  std::span<const ReplayRequest> requests,
                                  const EngineOptions& options) {
  Engine engine(pool, orders, requests, options, reader);
  return engine.Run(reader);
}

}  // namespace tarnvex::replay
