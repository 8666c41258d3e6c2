// The layout options checked before the file is looked at: the unit of
// Unix times, the clock of local times, the names of --columns.
#include <tarnvex/replay/errors.h>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

std::shared_ptr<const LocalClock> ClockOf(const LayoutOptions& options) {
  if (!options.timezone.empty() && !options.utcOffset.empty()) {
    throw UsageError("give --timezone or --utc-offset, not both");
  }
  if (!options.timezone.empty()) {
    return LocalClock::Zone(options.timezone);
  }
  if (!options.utcOffset.empty()) {
    return LocalClock::Offset(options.utcOffset);
  }
  return nullptr;
}

}  // namespace

void ReadLayoutOptions(LayoutSample& sample) {
  const LayoutOptions& options = sample.options;
  if (!options.timeUnit.empty() && options.timeUnit != "s" && options.timeUnit != "ms" &&
      options.timeUnit != "us" && options.timeUnit != "ns") {
    throw UsageError("--time-unit " + QuoteInput(options.timeUnit) + " is none of s, ms, us, ns");
  }
  if (!options.timeUnit.empty() && !options.timeFormat.empty()) {
    throw UsageError("give --time-unit or --time-format, not both");
  }
  sample.clock = ClockOf(options);
  for (const std::string& column : options.columns) {
    sample.given.push_back(GivenRole(column));
  }
}

}  // namespace tarnvex::replay
