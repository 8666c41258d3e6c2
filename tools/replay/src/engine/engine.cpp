#include "engine/engine.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>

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
  std::size_t group = 0;
  int side = -1;  // the orders of one side, 0 buys and 1 sells, or -1 both
  // Chosen when the unit starts, so that only the units of a wave hold
  // their orders.
  std::vector<OrderRequest> orders;
  std::vector<std::size_t> index;  // the unit's order -> the replay's order
  std::unique_ptr<RenumberingObserver> observer;
  std::unique_ptr<Simulation> simulation;
  std::size_t next = 0;  // the next chunk to play
  bool queued = false;   // a task to play it is on the pool
  std::vector<OrderResult> results;
};

// The prices of one window of the data, for its replays' span and count,
// and the last price before it: an order at or before that time opens
// before the window.
struct WindowSeen {
  double from = 0, to = 0;
  TimeSpan span;
  std::size_t rows = 0;
  std::optional<double> lastBefore;
};

constexpr std::size_t kNoWindow = static_cast<std::size_t>(-1);

// Rows [from, to) of one block.
struct Chunk {
  std::size_t block;
  std::size_t from, to;
  bool lastOfBlock;
};

class Engine {
 public:
  // With calendar, the days that hold prices are collected (ScanPrices).
  Engine(ThreadPool& pool, std::span<const OrderRequest> orders,
         std::span<const ReplayRequest> requests, const EngineOptions& options,
         const PriceRows& prices, bool calendar = false);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  std::vector<RunResult> Run(PriceRows& prices);
  [[nodiscard]] PriceCalendar Calendar() const { return PriceCalendar{span_, rows_, days_}; }

 private:
  std::size_t StreamOf(const StreamSpec& spec);
  std::size_t WindowOf(const std::optional<ReplayWindow>& window);
  [[nodiscard]] bool Deals(const Unit& unit, std::size_t order) const;
  void SelectOrders(Unit& unit) const;
  void SeeWindows(std::span<const Quote> quotes);
  std::shared_ptr<QuoteBlock> FreshBlock();
  template <typename Row>
  void Convert(std::vector<Row>& rows, QuoteBlock& block) const;
  template <typename Row>
  void Read(PriceRows& prices);
  void StopIfAsked() const;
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
  std::vector<std::size_t> replayWindow_;  // each replay's window in windows_, or kNoWindow
  std::vector<WindowSeen> windows_;
  std::size_t groups_ = 1;
  std::vector<Unit> units_;
  bool streaming_ = true;
  bool calendar_ = false;
  std::vector<std::int64_t> days_;
  bool read_ = false;  // the whole file has been read

  // Declared before the blocks, so that they outlive them: a block's
  // deleter hands its memory back here, also when the engine goes with
  // blocks still held (the waves keep every block to the end).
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
               const PriceRows& prices, bool calendar)
    : pool_(pool),
      orders_(orders),
      requests_(requests),
      options_(options),
      askFromSpread_(prices.AskFromSpread()),
      calendar_(calendar) {
  const bool bars = prices.Kind() == PriceKind::Bars;
  groups_ = std::max<std::size_t>(1, std::min<std::size_t>(options.groups, orders.size()));
  if (requests.empty()) {
    // Only the prices' times are wanted: the cheapest stream has them.
    StreamOf(bars ? StreamSpec{PathPoints::CloseOnly, 1}
                  : StreamSpec{PathPoints::Ticks, askFromSpread_ ? 1.0 : 0.0});
  }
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
    replayWindow_.push_back(WindowOf(requests[r].window));
    const bool split = sideStream[0] != sideStream[1];
    for (std::size_t g = 0; g < groups_; ++g) {
      for (int side = 0; side < (split ? 2 : 1); ++side) {
        Unit unit;
        unit.replay = r;
        unit.stream = sideStream[side];
        unit.group = g;
        unit.side = split ? side : -1;
        for (std::size_t i = g; i < orders.size(); i += groups_) {
          if (Deals(unit, i)) {
            units_.push_back(std::move(unit));
            break;
          }
        }
      }
    }
  }
  streaming_ = units_.size() <= StreamingUnits(pool);
}

// Orders are dealt out in turn, so orders near in time fall into different
// groups; a unit of one side takes only its side's. A window's unit takes
// no order from its end on: those cannot open in it.
bool Engine::Deals(const Unit& unit, std::size_t order) const {
  const OrderRequest& request = orders_[order];
  if (unit.side >= 0 && (request.type == 0) != (unit.side == 0)) {
    return false;
  }
  const std::optional<ReplayWindow>& window = requests_[unit.replay].window;
  return !window || request.time < window->to;
}

void Engine::SelectOrders(Unit& unit) const {
  // Once the file has been read, the orders at or before the last price
  // before a window are left out too: they open before it. (The
  // Simulation would leave them unopened anyway; this only saves the work.)
  std::optional<double> before;
  if (read_ && replayWindow_[unit.replay] != kNoWindow) {
    before = windows_[replayWindow_[unit.replay]].lastBefore;
  }
  unit.orders.clear();
  unit.index.clear();
  for (std::size_t i = unit.group; i < orders_.size(); i += groups_) {
    if (Deals(unit, i) && !(before && orders_[i].time <= *before)) {
      unit.orders.push_back(orders_[i]);
      unit.index.push_back(i);
    }
  }
}

std::size_t Engine::WindowOf(const std::optional<ReplayWindow>& window) {
  if (!window) {
    return kNoWindow;
  }
  for (std::size_t w = 0; w < windows_.size(); ++w) {
    if (windows_[w].from == window->from && windows_[w].to == window->to) {
      return w;
    }
  }
  WindowSeen seen;
  seen.from = window->from;
  seen.to = window->to;
  windows_.push_back(seen);
  return windows_.size() - 1;
}

// The quotes are in time order, and every quote of a bar has its time.
void Engine::SeeWindows(std::span<const Quote> quotes) {
  const std::size_t perRow = QuotesPerRow(streams_[0].points);
  const auto at = [&](double time) {
    return static_cast<std::size_t>(
        std::lower_bound(quotes.begin(), quotes.end(), time,
                         [](const Quote& quote, double t) { return quote.time < t; }) -
        quotes.begin());
  };
  for (WindowSeen& seen : windows_) {
    const std::size_t first = at(seen.from);
    const std::size_t end = at(seen.to);
    if (first > 0) {
      seen.lastBefore = quotes[first - 1].time;
    }
    if (first < end) {
      seen.span.See(quotes[first].time);
      seen.span.See(quotes[end - 1].time);
      seen.rows += (end - first) / perRow;
    }
  }
  if (calendar_) {
    constexpr double kDay = 86400;
    const auto day = [](double time) { return static_cast<std::int64_t>(std::floor(time / kDay)); };
    for (std::int64_t d = day(quotes.front().time); d <= day(quotes.back().time); ++d) {
      const std::size_t first = at(static_cast<double>(d) * kDay);
      if (first < quotes.size() && quotes[first].time < static_cast<double>(d + 1) * kDay &&
          (days_.empty() || days_.back() != d)) {
        days_.push_back(d);
      }
    }
  }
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

void Engine::StopIfAsked() const {
  if (options_.stop.stop_requested()) {
    throw Cancelled();
  }
}

template <typename Row>
void Engine::Read(PriceRows& prices) {
  const std::uint64_t total = prices.Total();
  const auto consume = [&](std::vector<Row>& rows, std::uint64_t bytes) {
    StopIfAsked();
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
    prices.ReadTicks(pool_, consume);
  } else {
    prices.ReadBars(pool_, consume);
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
  SeeWindows(block->streams[0]);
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
  // Checked here too: without threads, the caller plays chunk after chunk
  // before it waits again.
  if (options_.stop.stop_requested()) {
    Fail(std::make_exception_ptr(Cancelled()));
    return;
  }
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

void Engine::StartWave(std::size_t first, std::size_t last) {
  for (std::size_t u = first; u < last; ++u) {
    Unit& unit = units_[u];
    SelectOrders(unit);
    if (options_.observer != nullptr && unit.replay == 0) {
      unit.observer = std::make_unique<RenumberingObserver>(options_.observer, unit.index);
    }
    unit.simulation = std::make_unique<Simulation>(
        requests_[unit.replay].settings, unit.orders, options_.recordEvents, unit.observer.get(),
        options_.broker, QuotesPerRow(streams_[unit.stream].points));
    if (const std::optional<ReplayWindow>& window = requests_[unit.replay].window) {
      unit.simulation->LimitTo(*window);
    }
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
    unit.orders = {};
    if (replayWindow_[unit.replay] != kNoWindow) {
      // A window's replay reports only the orders that opened in it.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < unit.results.size(); ++i) {
        if (unit.results[i].opened) {
          if (kept != i) {
            unit.results[kept] = std::move(unit.results[i]);
            unit.index[kept] = unit.index[i];
          }
          ++kept;
        }
      }
      unit.results.resize(kept);
      unit.index.resize(kept);
    }
  }
}

std::vector<RunResult> Engine::Run(PriceRows& prices) {
  if (streaming_) {
    StartWave(0, units_.size());
  }
  if (prices.Kind() == PriceKind::Ticks) {
    Read<Quote>(prices);
  } else {
    Read<Bar>(prices);
  }
  read_ = true;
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
    const std::size_t perRow = QuotesPerRow(streams_[replayStream_[r]].points);
    if (replayWindow_[r] == kNoWindow) {
      runs[r].orders.resize(orders_.size());
      runs[r].prices = rows_ * perRow;
      runs[r].span = span_;
    } else {
      runs[r].prices = windows_[replayWindow_[r]].rows * perRow;
      runs[r].span = windows_[replayWindow_[r]].span;
    }
  }
  for (Unit& unit : units_) {
    RunResult& run = runs[unit.replay];
    for (std::size_t i = 0; i < unit.results.size(); ++i) {
      if (replayWindow_[unit.replay] == kNoWindow) {
        run.orders[unit.index[i]] = std::move(unit.results[i]);
      } else {
        run.numbers.push_back(unit.index[i]);
        run.orders.push_back(std::move(unit.results[i]));
      }
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    RunResult& run = runs[r];
    if (replayWindow_[r] != kNoWindow) {
      // The units of a window's replay each hand in some of its orders: in
      // the order of their numbers, they are what one unit would give.
      std::vector<std::size_t> order(run.orders.size());
      for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
      }
      std::sort(order.begin(), order.end(),
                [&](std::size_t a, std::size_t b) { return run.numbers[a] < run.numbers[b]; });
      std::vector<OrderResult> orders;
      std::vector<std::size_t> numbers;
      orders.reserve(order.size());
      numbers.reserve(order.size());
      for (const std::size_t i : order) {
        orders.push_back(std::move(run.orders[i]));
        numbers.push_back(run.numbers[i]);
      }
      run.orders = std::move(orders);
      run.numbers = std::move(numbers);
    }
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

PriceCalendar ScanPrices(PriceRows& prices, ThreadPool& pool, const EngineOptions& options) {
  Engine engine(pool, {}, {}, options, prices, /*calendar=*/true);
  engine.Run(prices);
  return engine.Calendar();
}

std::vector<RunResult> RunReplays(PriceRows& prices, ThreadPool& pool,
                                  std::span<const OrderRequest> orders,
                                  std::span<const ReplayRequest> requests,
                                  const EngineOptions& options) {
  Engine engine(pool, orders, requests, options, prices);
  return engine.Run(prices);
}

}  // namespace tarnvex::replay
