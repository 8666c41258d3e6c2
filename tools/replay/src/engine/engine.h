// The replay engine. Everything the tool replays, a single run, the five
// paths of --path all, the orders dealt out to groups, every combination of
// a sweep, is a number of replay units over the quote streams of one price
// file: a unit is a Simulation of some settings and some orders over one
// stream. The engine reads the file once into blocks (ticks as the quotes
// of each stream, bars as they are, which each unit sees through its
// path) and moves every unit over the blocks in order, all on one pool of
// threads. Units that fit in one pass stream the file; more run in waves
// over the blocks kept in memory.
#pragma once

#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>
#include <tarnvex/replay/settings.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "input/price_rows.h"
#include "model/quote_stream.h"
#include "model/simulation.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

// One replay to report: its settings, and the path a bar file is seen
// through (ignored for ticks).
struct ReplayRequest {
  Settings settings;
  Path path = Path::Ohlc;
  // Unset: the whole file. Set: the orders that open in the window (see
  // ReplayWindow), and the span and count of prices are the window's.
  std::optional<ReplayWindow> window = {};
};

struct EngineOptions {
  // Stands in for the spread of bars without a spread column or ask bars,
  // and gives the ask of trades (one price a row, read as the bid).
  double spreadPoints = 0;
  // With a balance, the returns on it (and the days with prices are seen).
  MoneyUnit money;
  // Keep every event (for the tables, CSV and JSON), not only the outcome.
  bool recordEvents = false;
  // Sample the equity marked to market as a curve (RunResult::markedCurve);
  // without, the equity is summed only at prices that may change its
  // drawdown.
  bool markedCurve = false;
  // What the broker holds the orders to.
  BrokerRules broker;
  // What the host holds them to; with a most orders open, each replay is
  // played by one unit, whatever the groups.
  PositionRules positions;
  // Sees the prices and levels of every order of the first replay.
  Observer* observer = nullptr;
  // The orders of each replay are dealt out to this many units, which run
  // side by side; the results are those of one unit with all of them.
  unsigned groups = 1;
  // Called on the caller's thread as the work goes on: done out of total.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
  // Asked to stop, the engine throws Cancelled within a fraction of a
  // second.
  std::stop_token stop;
};

// Replays the prices (a file after its header) once for every
// request. The results come back in the order of the requests, each as if
// one Simulation had played all the orders, whatever the threads and
// groups. Throws what the reader or a unit threw.
std::vector<RunResult> RunReplays(PriceRows& prices, ThreadPool& pool,
                                  std::span<const OrderRequest> orders,
                                  std::span<const ReplayRequest> requests,
                                  const EngineOptions& options);

// The equity of every request's orders summed as one at every price (a
// walk-forward's chosen test windows, stitched): its largest fall from a
// peak at 0, and with a balance the returns on it over the first to the
// last price of the requests' windows. The requests' own results are not
// gathered. However many requests and units, they all play in one pass.
struct SummedEquity {
  Drawdown drawdown;
  Returns returns;
};
SummedEquity RunSummed(PriceRows& prices, ThreadPool& pool, std::span<const OrderRequest> orders,
                       std::span<const ReplayRequest> requests, const EngineOptions& options);

// What one reading of the file without replays finds: the first and last
// price, the rows, and the days of the UTC calendar on which there is at
// least one price (day numbers since 1970-01-01, in order).
struct PriceCalendar {
  TimeSpan span;
  std::uint64_t rows = 0;
  std::vector<std::int64_t> days;
};
PriceCalendar ScanPrices(PriceRows& prices, ThreadPool& pool, const EngineOptions& options);

// How many units stream the file in one pass at most: a few per thread
// (a single replay's groups, the paths of --path all). More units, a
// sweep's, are run in waves over the prices held in memory: the file is
// parsed on every thread first, and each chunk of prices is then played by
// a whole wave while it is in the cache, with no parsing in between.
std::size_t StreamingUnits(const ThreadPool& pool);
// The units of one wave: enough to keep every thread busy, few enough that
// their work on a chunk of prices stays in the cache.
std::size_t WaveSize(const ThreadPool& pool);

}  // namespace tarnvex::replay
