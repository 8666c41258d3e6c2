// What the simulated host and broker cost on top of the library: the engine
// replaying open orders over quotes, against the same four exports called
// straight on the same snapshots, and the reading of the file alone. One
// thread each, so the figures are costs, not speed-ups.
//
//   engine cost per (order x quote) = (Engine - ReadOnly) / (orders x quotes)
//   host and broker alone, without the reading: HostAndBroker / (orders x quotes)
//   library cost per (order x quote) = LibraryAlone / (orders x quotes)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/byte_source.h"
#include "input/price_reader.h"
#include "input/price_rows.h"
#include "model/simulation.h"
#include "tarnvex.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kQuotes = 1 << 20;
constexpr std::size_t kOrders = 8;

// A random walk of ticks a second apart that stays near 1.1.
const std::string& File() {
  static const std::string file = [] {
    std::string text = "time,bid,ask\n";
    text.reserve(kQuotes * 32);
    double bid = 1.1;
    unsigned state = 2463534242U;
    for (std::size_t i = 0; i < kQuotes; ++i) {
      state ^= state << 13U;
      state ^= state >> 17U;
      state ^= state << 5U;
      bid += (static_cast<double>(state % 201) - 100) * 0.000001;
      bid += (1.1 - bid) * 0.001;
      char line[64];
      std::snprintf(line, sizeof line, "%zu,%.5f,%.5f\n", std::size_t{1700000000} + i, bid,
                    bid + 0.00012);
      text += line;
    }
    return text;
  }();
  return file;
}

// Every export is called on every price, and none ever closes an order or
// moves its levels once StealthMode has set them (far away).
Settings QuietSettings() {
  Settings settings;
  settings.flags[UseStealth] = 1;
  settings.flags[UseSafe] = 1;
  settings.params[StepPoints] = 1e9;
  settings.params[MaxLossPoints] = 1e9;
  settings.params[TakeProfitPoints] = 1e9;
  settings.params[StopLossPoints] = 1e9;
  settings.params[StallExitHours] = 1e6;
  settings.params[LossExitHours] = 1e6;
  settings.params[LossExitPoints] = 0;
  settings.params[PointSize] = 0.00001;
  settings.params[StopGapPoints] = 10;
  return settings;
}

std::vector<OrderRequest> Orders(std::size_t count) {
  std::vector<OrderRequest> orders;
  for (std::size_t i = 0; i < count; ++i) {
    orders.push_back(OrderRequest{1700000000, static_cast<int32_t>(i % 2), i + 2});
  }
  return orders;
}

void Replay(benchmark::State& state, std::size_t orders) {
  const std::vector<OrderRequest> requests = Orders(orders);
  const std::vector<ReplayRequest> replays = {{QuietSettings(), Path::Ohlc}};
  ThreadPool pool(1);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    PriceReader reader("bench.csv", MemoryBytes(File(), /*positional=*/true));
    FileRows readerRows(reader);
    auto runs = RunReplays(readerRows, pool, requests, replays, EngineOptions{});
    benchmark::DoNotOptimize(runs);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kQuotes * std::max<std::size_t>(orders, 1)));
}

void Engine(benchmark::State& state) { Replay(state, kOrders); }
void ReadOnly(benchmark::State& state) { Replay(state, 0); }

const std::vector<Quote>& Quotes() {
  static const std::vector<Quote> quotes = [] {
    std::vector<Quote> parsed;
    PriceReader reader("bench.csv", MemoryBytes(File()));
    FileRows readerRows(reader);
    Quote quote{};
    while (reader.NextTick(quote)) {
      parsed.push_back(quote);
    }
    return parsed;
  }();
  return quotes;
}

// The host and the broker without the reading: a Simulation fed the parsed
// quotes in the engine's chunks.
void HostAndBroker(benchmark::State& state) {
  const std::vector<Quote>& quotes = Quotes();
  const std::vector<OrderRequest> requests = Orders(kOrders);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    Simulation simulation(QuietSettings(), requests, false);
    for (std::size_t from = 0; from < quotes.size(); from += 16384) {
      simulation.Feed(
          std::span(quotes).subspan(from, std::min<std::size_t>(16384, quotes.size() - from)));
    }
    benchmark::DoNotOptimize(simulation.Finish());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kQuotes * kOrders));
}

void LibraryAlone(benchmark::State& state) {
  const std::vector<Quote>& quotes = Quotes();
  const Settings settings = QuietSettings();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    double snapshots[kOrders][OrderSnapshotLength] = {};
    for (std::size_t o = 0; o < kOrders; ++o) {
      snapshots[o][OrderType] = static_cast<double>(o % 2);
      snapshots[o][OpenPrice] = o % 2 == 0 ? quotes[0].ask : quotes[0].bid;
      snapshots[o][OpenTime] = quotes[0].time;
    }
    for (const Quote& quote : quotes) {
      for (double* s : snapshots) {
        s[Bid] = quote.bid;
        s[Ask] = quote.ask;
        s[ProfitPoints] = CalcProfit(settings.params, s);
        int32_t action = ActionNone;
        double stop = NoPrice;
        double target = NoPrice;
        StealthMode(settings.flags, settings.params, s, &action, &stop, &target);
        if (action == ActionModify) {
          s[StopLoss] = stop;
          s[TakeProfit] = target;
        }
        benchmark::DoNotOptimize(
            SafeMode(settings.flags, settings.params, s, static_cast<int32_t>(quote.time)));
        ManageProfit(settings.flags, settings.params, s, &action, &stop, &target);
        benchmark::DoNotOptimize(action);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kQuotes * kOrders));
}

}  // namespace
}  // namespace tarnvex::replay

using tarnvex::replay::Engine;
using tarnvex::replay::HostAndBroker;
using tarnvex::replay::LibraryAlone;
using tarnvex::replay::ReadOnly;

BENCHMARK(Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(HostAndBroker)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
