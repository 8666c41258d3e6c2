// ISO 8601 times in UTC, or with their offset from UTC: the standard
// layout, read row by row as ever. One ending in Z or an offset says where
// it stands, so a zone given for the file contradicts it.
#include "input/times/time_detection.h"
#include "util/text.h"

namespace tarnvex::replay {

std::optional<bool> IsoTimes(TimeDetection& detection) {
  TimeLayout& layout = detection.layout;
  const std::string text(detection.First().time);
  const bool iso = text.size() >= 19 && text[4] == '-' && (text[10] == 'T' || text[10] == ' ') &&
                   text[13] == ':' && text[16] == ':';
  // An offset after the seconds, +HH:MM or -HH:MM.
  const bool offset = iso && text.size() >= 25 &&
                      (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
                      text[text.size() - 3] == ':';
  if (iso && !layout.clock && !layout.joined) {
    layout.writtenOffsets = offset;
    return true;  // the standard layout, read as ever
  }
  if (iso && text.back() == 'Z') {
    return detection.Refuse("the time " + QuoteInput(text) + " ends in Z, which says it is UTC; " +
                                layout.clock->Option() + " does not apply to it",
                            0, false, text.size() - 1);
  }
  if (offset && layout.clock) {
    return detection.Refuse("the time " + QuoteInput(text) + " carries its offset from UTC (" +
                                text.substr(text.size() - 6) + "); " + layout.clock->Option() +
                                " does not apply to it",
                            0, false, text.size() - 6);
  }
  return std::nullopt;
}

}  // namespace tarnvex::replay
