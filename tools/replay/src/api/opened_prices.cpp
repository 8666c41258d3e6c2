#include "api/opened_prices.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cctype>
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

constexpr const char* kLayoutOptions[] = {"columns",       "time-format",  "time-unit",
                                          "timezone",      "utc-offset",   "skip-rows",
                                          "decimal-comma", "skip-bad-rows"};

// The value of a layout option, for the error that names it.
std::string LayoutValue(const std::string& id, const LayoutOptions& layout) {
  return id == "timezone"      ? layout.timezone
         : id == "utc-offset"  ? layout.utcOffset
         : id == "time-unit"   ? layout.timeUnit
         : id == "time-format" ? layout.timeFormat
                               : std::string();
}

UsageError Remarked(const UsageError& error, const LayoutOptions& layout) {
  UsageError marked = MarkOptions(error, kLayoutOptions);
  if (marked.option().empty()) {
    return marked;
  }
  return {marked.option(), LayoutValue(marked.option(), layout),
          marked.Spelled([](std::string_view id, std::string_view value) {
            return UsageError::Mark(id, value);
          })};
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
    throw Remarked(error, layout);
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
  try {
    reader_ = std::make_unique<PriceReader>(request.prices.name,
                                            OpenPrices(request.prices.path, request.prices.name),
                                            request.layout, mode);
  } catch (const UsageError& error) {
    throw Remarked(error, request.layout);
  }
  file_ = std::make_unique<FileRows>(*reader_);
  rows_ = file_.get();
}

void OpenedPrices::Note(RunContext& context) const {
  if (memory_) {
    // When bad rows are not being skipped, the context's skipped is left as it was.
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

UsageError MarkOptions(const UsageError& error, std::span<const char* const> ids) {
  if (!error.option().empty()) {
    return error;
  }
  // The marks the message has already, kept as they are.
  std::string text = error.Spelled(MarkOption);
  for (const char* id : ids) {
    const std::string written = std::string("--") + id;
    for (std::size_t at = text.find(written); at != std::string::npos;
         at = text.find(written, at + 1)) {
      // Not a longer option that begins alike.
      const std::size_t end = at + written.size();
      if (end < text.size() &&
          (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
        continue;
      }
      text.replace(at, written.size(), UsageError::Mark(id));
    }
  }
  // The option at fault: the first of ids the message names.
  std::string option;
  SpellOptions(text, [&](std::string_view id, std::string_view value) {
    if (option.empty() && std::find(ids.begin(), ids.end(), id) != ids.end()) {
      option = id;
    }
    return MarkOption(id, value);
  });
  return option.empty() ? error : UsageError(option, "", text);
}

UsageError RemarkLayout(const UsageError& error, const LayoutOptions& layout) {
  return Remarked(error, layout);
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
  // A named time zone wins over a UTC offset; with neither, the text is empty.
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
  options.positions = request.positions;
  options.money = request.money;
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
    // Each front adds its advice (fewer jobs) in its own words.
    throw std::system_error(error.code(), "cannot start " + std::to_string(threads) + " threads");
  }
}

// For a file, 1 thread gives 1 group, 6 give 3 and 32 give 8; in memory, 32 threads give 32.
unsigned GroupsFor(const ThreadPool& pool, bool inMemory) {
  const unsigned threads = std::max(pool.Threads(), 1U);
  // A file's reading keeps half the threads busy; prices in memory cost
  // little to convert, and every thread can play a group.
  return inMemory ? threads : std::clamp(threads / 2, 1U, 8U);
}

}  // namespace tarnvex::replay
