// The request's prices opened for one reading, and what every run works
// out from the request and the prices alike: the paths, the spread, the
// pool, the context its reports print.
#pragma once

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <memory>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "input/memory_rows.h"
#include "input/price_reader.h"
#include "input/price_rows.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

class OpenedPrices {
 public:
  // Opens the file (or takes the columns) and reads its layout: throws
  // InputError for a file that cannot be opened or read as prices.
  explicit OpenedPrices(const Request& request, ReaderMode mode = ReaderMode::Replay);
  PriceRows& Rows() { return *rows_; }
  [[nodiscard]] PriceKind Kind() const { return rows_->Kind(); }
  // The file's reader; null for prices in memory.
  [[nodiscard]] const PriceReader* Reader() const { return reader_.get(); }
  PriceReader* Reader() { return reader_.get(); }
  // What the reading noticed, once it is done: the rows left out, and a
  // PointSize that does not fit the prices.
  void Note(RunContext& context) const;

 private:
  std::unique_ptr<PriceReader> reader_;
  std::unique_ptr<FileRows> file_;
  std::unique_ptr<MemoryRows> memory_;
  PriceRows* rows_ = nullptr;
};

// The context a run's reports print, before the reading's notes.
RunContext ContextOf(const Request& request, PriceKind kind);
// The paths of a bar file's replays (ohlc when none is given); none for
// ticks, which take none.
// An error of the engine's parts that names options as the command line
// writes them ("--walk-forward"), with those of ids marked for every front
// to spell; the first one named is the option at fault.
UsageError MarkOptions(const UsageError& error, std::span<const char* const> ids);
// The same for the layout's options, with the value of the one at fault.
UsageError RemarkLayout(const UsageError& error, const LayoutOptions& layout);

std::vector<Path> ChosenPaths(const Request& request, PriceKind kind);
// The spread in points of prices without an ask: bars without a spread
// column or ask bars, and trades.
double SpreadPoints(const Request& request, const PriceRows& rows);
// The engine's options for the request's prices; the progress reports
// the given stage.
EngineOptions EngineOptionsFor(const Request& request, const PriceRows& rows, Stage stage);
// The one pool of the run: the request's jobs, or one thread per core.
// Throws std::system_error "cannot start N threads: why" when the system
// will not start them.
std::unique_ptr<ThreadPool> StartPool(unsigned jobs);
// The orders of a single replay are dealt out to groups that play side by
// side: streaming a file, half as many as there are threads (at most
// eight); over prices in memory, one a thread.
unsigned GroupsFor(const ThreadPool& pool, bool inMemory);

}  // namespace tarnvex::replay
