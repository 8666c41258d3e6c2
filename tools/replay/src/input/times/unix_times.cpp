// Unix times: seconds, or milliseconds to nanoseconds by the size of the
// numbers or by --time-unit. They count from 1970 in UTC, so no zone
// applies to them.
#include <tarnvex/replay/errors.h>

#include "input/times/date_text.h"
#include "input/times/time_detection.h"
#include "util/text.h"

namespace tarnvex::replay {

std::optional<bool> UnixTimes(TimeDetection& detection) {
  const TimeOptions& options = detection.options;
  TimeLayout& layout = detection.layout;
  const std::string text(detection.First().time);
  double value = 0;
  // A date column's eight digits are a date, YYYYMMDD.
  const bool date = options.dateColumn && options.unit.empty() && text.size() == 8 &&
                    text.find_first_not_of("0123456789") == std::string::npos;
  if (!layout.joined && !date && ReadFiniteNumber(text, value)) {
    std::size_t digits = 0;
    for (const char c : text) {
      if (c == '.' || c == 'e' || c == 'E') {
        break;
      }
      digits += IsDigit(c) ? std::size_t{1} : std::size_t{0};
    }
    if (!options.unit.empty()) {
      layout.unitGiven = true;
      layout.unitDigits = options.unit == "ms"   ? 3
                          : options.unit == "us" ? 6
                          : options.unit == "ns" ? 9
                                                 : 0;
    } else if (digits <= 10) {
      layout.unitDigits = 0;
    } else if (digits <= 13) {
      layout.unitDigits = 3;
    } else if (digits <= 16) {
      layout.unitDigits = 6;
    } else if (digits <= 19) {
      layout.unitDigits = 9;
    } else {
      return detection.Refuse("the time " + QuoteInput(text) + " has " + std::to_string(digits) +
                              " digits, more than Unix nanoseconds have; pass " +
                              MarkOption("time-unit") + " or " + MarkOption("time-format"));
    }
    if (layout.clock) {
      return detection.Refuse("the time " + QuoteInput(text) +
                              " is a Unix time, which counts from 1970 in UTC: " +
                              layout.clock->Option() + " does not apply to it");
    }
    layout.kind = layout.unitDigits == 0 ? TimeKind::Standard : TimeKind::Unix;
    return true;
  }
  if (!options.unit.empty()) {
    return detection.Refuse(MarkOption("time-unit") + " applies to Unix times; the time " +
                            QuoteInput(text) + " is not a number");
  }
  return std::nullopt;
}

}  // namespace tarnvex::replay
