// ISO 8601 times in UTC: the standard layout, read row by row as ever. One
// ending in Z says it is UTC, so a zone given for the file contradicts it.
#include "input/times/time_detection.h"
#include "util/text.h"

namespace tarnvex::replay {

std::optional<bool> IsoTimes(TimeDetection& detection) {
  const TimeLayout& layout = detection.layout;
  const std::string text(detection.First().time);
  const bool iso = text.size() >= 19 && text[4] == '-' && (text[10] == 'T' || text[10] == ' ') &&
                   text[13] == ':' && text[16] == ':';
  if (iso && !layout.clock && !layout.joined) {
    return true;  // the standard layout, read as ever
  }
  if (iso && text.back() == 'Z') {
    return detection.Refuse("the time " + QuoteInput(text) + " ends in Z, which says it is UTC; " +
                                layout.clock->Option() + " does not apply to it",
                            0, false, text.size() - 1);
  }
  return std::nullopt;
}

}  // namespace tarnvex::replay
