// --time-format: the times are read with the format given, nothing else.
#include <tarnvex/replay/errors.h>

#include "input/times/time_detection.h"
#include "util/text.h"

namespace tarnvex::replay {

std::optional<bool> GivenTimeFormat(TimeDetection& detection) {
  const TimeOptions& options = detection.options;
  TimeLayout& layout = detection.layout;
  if (options.format.empty()) {
    return std::nullopt;
  }
  layout.kind = TimeKind::Custom;
  layout.format = options.format;
  layout.formatHasOffset = options.format.find("%z") != std::string::npos ||
                           options.format.find("%Ez") != std::string::npos ||
                           options.format.find("%Oz") != std::string::npos;
  if (layout.formatHasOffset && layout.clock) {
    return detection.Refuse(MarkOption("time-format", QuoteInput(options.format)) +
                            " reads the offset written in each time (%z); " +
                            layout.clock->Option() + " does not apply");
  }
  return detection.CheckFirst();
}

}  // namespace tarnvex::replay
