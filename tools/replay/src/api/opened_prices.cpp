#include "api/opened_prices.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "input/compressed_source.h"
#include "input/layout/point_size.h"
#include "input/times/time_zone.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// The prices as the messages about options name them: the path as given.
const std::string& Given(const Request& request) {
  return request.prices.InMemory() ? request.prices.name : request.prices.path;
}

// The clock's messages name the options as the command line writes them;
// marked here for every front.
UsageError Remarked(const UsageError& error, const char* id, const std::string& value) {
  std::string text = error.what();
  for (const char* written : {"--timezone", "--utc-offset"}) {
    for (std::size_t at = text.find(written); at != std::string::npos;
         at = text.find(written, at + 1)) {
      text.replace(at, std::string_view(written).size(), UsageError::Mark(written + 2));
    }
  }
  return {id, value, text};
}

// Times in memory are local times when the layout says so.
std::shared_ptr<const LocalClock> ClockOf(const LayoutOptions& layout) {
  if (!layout.timezone.empty() && !layout.utcOffset.empty()) {
    throw UsageError("timezone", layout.timezone,
                     "give " + UsageError::Mark("timezone") + " or " +
                         UsageError::Mark("utc-offset") + ", not both");
  }
  try {
    if (!layout.timezone.empty()) {
      return LocalClock::Zone(layout.timezone);
    }
    if (!layout.utcOffset.empty()) {
      return LocalClock::Offset(layout.utcOffset);
    }
  } catch (const UsageError& error) {
    const bool zone = !layout.timezone.empty();
    throw Remarked(error, zone ? "timezone" : "utc-offset",
                   zone ? layout.timezone : layout.utcOffset);
  }
  return nullptr;
}

}  // namespace

OpenedPrices::OpenedPrices(const Request& request, ReaderMode mode) {
  if (request.prices.InMemory()) {
    memory_ = std::make_unique<MemoryRows>(*request.prices.columns, request.prices.name,
                                           request.layout.skipBadRows, ClockOf(request.layout));
    rows_ = memory_.get();
    return;
  }
  reader_ = std::make_unique<PriceReader>(request.prices.name,
                                          OpenPrices(request.prices.path, request.prices.name),
                                          request.layout, mode);
  file_ = std::make_unique<FileRows>(*reader_);
  rows_ = file_.get();
}

void OpenedPrices::Note(RunContext& context) const {
  if (memory_) {
    if (memory_->SkipsBadRows()) {
      context.skipped = memory_->Skipped();
    }
    return;
  }
  context.pointSizeWarning =
      PointSizeWarning(reader_->Name(), reader_->Layout(), context.settings.params[PointSize]);
  context.newestFirst = reader_->Layout().newestFirst;
  if (reader_->SkipsBadRows()) {
    context.skipped = reader_->Skipped();
  }
}

RunContext ContextOf(const Request& request, PriceKind kind) {
  RunContext context;
  context.pricesFile = Given(request);
  context.pricesName = request.prices.name;
  context.kind = kind;
  context.settings = request.settings;
  context.broker = request.broker;
  context.money = request.money;
  context.breakdown = request.breakdown;
  context.fileZone =
      !request.layout.timezone.empty() ? request.layout.timezone : request.layout.utcOffset;
  return context;
}

std::vector<Path> ChosenPaths(const Request& request, PriceKind kind) {
  if (kind == PriceKind::Ticks) {
    if (!request.paths.empty()) {
      throw UsageError("path", "",
                       UsageError::Mark("path") + " applies to bar files; " +
                           QuoteName(Given(request)) + " holds ticks");
    }
    return {};
  }
  return request.paths.empty() ? std::vector<Path>{Path::Ohlc} : request.paths;
}

double SpreadPoints(const Request& request, const PriceRows& rows) {
  if (rows.AskFromSpread() && !request.spread) {
    throw UsageError("spread", "",
                     QuoteName(Given(request)) +
                         " is a trades file (one price a row): give the spread in points with " +
                         UsageError::Mark("spread", "POINTS"));
  }
  if (rows.Kind() == PriceKind::Bars && !rows.HasSpread() && !rows.HasAskBars() &&
      !request.spread) {
    throw UsageError("spread", "",
                     QuoteName(Given(request)) +
                         " is a bar file without a spread column: give the spread in points with " +
                         UsageError::Mark("spread", "POINTS"));
  }
  return request.spread.value_or(0);
}

EngineOptions EngineOptionsFor(const Request& request, const PriceRows& rows, Stage stage) {
  EngineOptions options;
  options.spreadPoints = SpreadPoints(request, rows);
  options.broker = request.broker;
  options.stop = request.stop;
  if (request.progress) {
    options.progress = [progress = request.progress, stage](std::uint64_t done,
                                                            std::uint64_t total) {
      progress(stage, done, total);
    };
  }
  return options;
}

std::unique_ptr<ThreadPool> StartPool(unsigned jobs) {
  const unsigned threads =
      std::clamp(jobs == 0 ? std::thread::hardware_concurrency() : jobs, 1U, kMostJobs);
  try {
    return std::make_unique<ThreadPool>(threads);
  } catch (const std::system_error& error) {
    throw std::runtime_error("cannot start " + std::to_string(threads) +
                             " threads: " + error.code().message() + " (give fewer --jobs)");
  }
}

unsigned GroupsFor(const ThreadPool& pool, bool inMemory) {
  const unsigned threads = std::max(pool.Threads(), 1U);
  // A file's reading keeps half the threads busy; prices in memory cost
  // little to convert, and every thread can play a group.
  return inMemory ? threads : std::clamp(threads / 2, 1U, 8U);
}

}  // namespace tarnvex::replay
