// The layout options checked before the file is looked at: the unit of
// Unix times, the time format, the clock of local times, the names of
// --columns.
#include <tarnvex/replay/errors.h>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

std::shared_ptr<const LocalClock> ClockOf(const LayoutOptions& options) {
  if (!options.timezone.empty() && !options.utcOffset.empty()) {
    throw UsageError("give " + UsageError::Mark("timezone") + " or " +
                     UsageError::Mark("utc-offset") + ", not both");
  }
  if (!options.timezone.empty()) {
    return LocalClock::Zone(options.timezone);
  }
  if (!options.utcOffset.empty()) {
    return LocalClock::Offset(options.utcOffset);
  }
  return nullptr;
}

// --time-format: no zone abbreviation (%Z), which names no one offset and
// which the date library reads and drops; an offset (%z) only at the end,
// where times write it and where it is read apart.
void CheckTimeFormat(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      continue;
    }
    std::size_t at = i + 1;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
      ++at;
    }
    if (at < format.size() && (format[at] == 'E' || format[at] == 'O')) {
      ++at;
    }
    if (at >= format.size()) {
      break;
    }
    if (format[at] == 'Z') {
      throw UsageError(UsageError::Mark("time-format", QuoteInput(format)) +
                       ": %Z reads a zone's abbreviation (EST, CEST), which names no single "
                       "offset, and the times would be read as UTC; leave it out and give the "
                       "zone with " +
                       UsageError::Mark("timezone") + " or " + UsageError::Mark("utc-offset") +
                       " (write an abbreviation every row has as plain text in the format, such "
                       "as '%Y-%m-%d %H:%M EST')");
    }
    if (format[at] == 'z' && at + 1 != format.size()) {
      throw UsageError(UsageError::Mark("time-format", QuoteInput(format)) +
                       ": the offset (%z) must end the format, as it ends the times");
    }
    i = at;
  }
}

}  // namespace

void ReadLayoutOptions(LayoutSample& sample) {
  const LayoutOptions& options = sample.options;
  if (!options.timeUnit.empty() && options.timeUnit != "s" && options.timeUnit != "ms" &&
      options.timeUnit != "us" && options.timeUnit != "ns") {
    throw UsageError(UsageError::Mark("time-unit", QuoteInput(options.timeUnit)) +
                     " is none of s, ms, us, ns");
  }
  if (!options.timeUnit.empty() && !options.timeFormat.empty()) {
    throw UsageError("give " + UsageError::Mark("time-unit") + " or " +
                     UsageError::Mark("time-format") + ", not both");
  }
  CheckTimeFormat(options.timeFormat);
  sample.clock = ClockOf(options);
  for (const std::string& column : options.columns) {
    sample.given.push_back(GivenRole(column));
  }
}

}  // namespace tarnvex::replay
