#include "engine/engine.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>

#include "engine/block_store.h"
#include "engine/gathered_results.h"
#include "engine/prices_seen.h"
#include "engine/scheduler.h"
#include "engine/unit_plan.h"

namespace tarnvex::replay {
namespace {

// One run of the engine: the units planned, the file read once into blocks
// of prices, the units played over them in one pass or in waves, and the
// results gathered.
class Engine {
 public:
  // With calendar, the days that hold prices are collected (ScanPrices);
  // summed, the equities of every unit are summed as one (RunSummed).
  Engine(ThreadPool& pool, std::span<const OrderRequest> orders,
         std::span<const ReplayRequest> requests, const EngineOptions& options,
         const PriceRows& prices, bool calendar = false, bool summed = false)
      : pool_(pool),
        orders_(orders),
        requests_(requests),
        options_(options),
        seen_(calendar || options.money.balance.has_value()),
        plan_(orders, requests, options.groups, prices.Kind(), prices.AskFromSpread(), seen_,
              options.positions.maxOpen.has_value(), summed),
        store_(plan_.Streams(), prices.AskFromSpread(), options.spreadPoints),
        // Units summed as one hand every chunk to one combiner, which holds
        // a chunk until all have played it: they stream, in one wave.
        scheduler_(pool, plan_.Units(), plan_.Streams(), options,
                   summed || plan_.Units().size() <= StreamingUnits(pool)) {}

  std::vector<RunResult> Run(PriceRows& prices);
  SummedEquity RunSummed(PriceRows& prices);
  [[nodiscard]] PriceCalendar Calendar() const { return seen_.Calendar(); }

 private:
  template <typename Row>
  void Read(PriceRows& prices);
  void Play(PriceRows& prices);
  void StartWave(std::size_t first, std::size_t last);
  void FinishWave(std::size_t first, std::size_t last);

  ThreadPool& pool_;
  std::span<const OrderRequest> orders_;
  std::span<const ReplayRequest> requests_;
  const EngineOptions& options_;
  PricesSeen seen_;
  UnitPlan plan_;
  // Before the scheduler, so that it outlives the blocks the scheduler
  // holds: a block's deleter hands its memory back to the store, also when
  // the engine goes with blocks still held (the waves keep every block to
  // the end). The scheduler goes first, and waits for its tasks.
  BlockStore store_;
  Scheduler scheduler_;
  bool read_ = false;  // the whole file has been read
};

template <typename Row>
void Engine::Read(PriceRows& prices) {
  const std::uint64_t total = prices.Total();
  const auto consume = [&](std::vector<Row>& rows, std::uint64_t bytes) {
    if (options_.stop.stop_requested()) {
      throw Cancelled();
    }
    if (!rows.empty()) {
      std::shared_ptr<PriceBlock> block = store_.Make(rows);
      if constexpr (std::is_same_v<Row, Quote>) {
        seen_.See(block->streams[0]);
      } else {
        seen_.See(block->bars);
      }
      scheduler_.Publish(std::move(block));
    }
    if (options_.progress && scheduler_.Streaming()) {
      options_.progress(bytes, total);
    }
  };
  if constexpr (std::is_same_v<Row, Quote>) {
    prices.ReadTicks(pool_, consume);
  } else {
    prices.ReadBars(pool_, consume);
  }
}

void Engine::StartWave(std::size_t first, std::size_t last) {
  for (std::size_t u = first; u < last; ++u) {
    Unit& unit = plan_.Units()[u];
    // Once the file has been read, the orders at or before the last price
    // before a window are left out too: they open before it.
    std::optional<double> before;
    if (read_ && plan_.WindowOfReplay(unit.replay) != kNoWindow) {
      before = seen_.Window(plan_.WindowOfReplay(unit.replay)).lastBefore;
    }
    plan_.Start(unit, before, options_);
  }
  scheduler_.StartWave(first, last);
}

void Engine::FinishWave(std::size_t first, std::size_t last) {
  scheduler_.FinishWave();
  for (std::size_t u = first; u < last; ++u) {
    Unit& unit = plan_.Units()[u];
    TakeResults(unit, plan_.WindowOfReplay(unit.replay) != kNoWindow);
  }
}

void Engine::Play(PriceRows& prices) {
  std::vector<Unit>& units = plan_.Units();
  if (scheduler_.Streaming()) {
    StartWave(0, units.size());
  }
  if (prices.Kind() == PriceKind::Ticks) {
    Read<Quote>(prices);
  } else {
    Read<Bar>(prices);
  }
  read_ = true;
  if (scheduler_.Streaming()) {
    FinishWave(0, units.size());
  } else {
    for (std::size_t first = 0; first < units.size(); first += WaveSize(pool_)) {
      const std::size_t last = std::min(units.size(), first + WaveSize(pool_));
      StartWave(first, last);
      FinishWave(first, last);
    }
  }
}

std::vector<RunResult> Engine::Run(PriceRows& prices) {
  Play(prices);
  return GatherResults(plan_, seen_, requests_.size(), orders_.size(), options_.money);
}

SummedEquity Engine::RunSummed(PriceRows& prices) {
  Play(prices);
  // From the first to the last price of the windows (or of the file).
  TimeSpan span;
  for (std::size_t r = 0; r < requests_.size(); ++r) {
    const std::size_t window = plan_.WindowOfReplay(r);
    const TimeSpan& of = window == kNoWindow ? seen_.Span() : seen_.Window(window).span;
    if (of.first) {
      span.See(*of.first);
      span.See(*of.last);
    }
  }
  EquityFold none;  // no unit: no order
  if (const MoneyUnit& money = options_.money; money.balance && money.pointValue) {
    none.Track(*money.balance, *money.pointValue);
  }
  const EquityFold& fold = plan_.Summed() != nullptr ? plan_.Summed()->Fold() : none;
  return SummedEquity{fold.Largest(),
                      fold.ReturnsOn(seen_.Calendar().days, span, options_.money.periodsPerYear)};
}

}  // namespace

std::size_t StreamingUnits(const ThreadPool& pool) {
  return std::max<std::size_t>(std::size_t{std::max(pool.Threads(), 1u)} * 4, 64);
}

std::size_t WaveSize(const ThreadPool& pool) {
  return std::max<std::size_t>(std::size_t{std::max(pool.Threads(), 1u)} * 16, 256);
}

SummedEquity RunSummed(PriceRows& prices, ThreadPool& pool, std::span<const OrderRequest> orders,
                       std::span<const ReplayRequest> requests, const EngineOptions& options) {
  Engine engine(pool, orders, requests, options, prices, /*calendar=*/false, /*summed=*/true);
  return engine.RunSummed(prices);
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
