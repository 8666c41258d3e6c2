// The order of the rows: newest first when the times of the first rows
// never rise and fall at least twice (one row before its predecessor is
// a row out of order, refused where it stands).
#include <tarnvex/replay/errors.h>

#include "input/layout/layout_steps.h"
#include "input/times/time_parser.h"
#include "util/time_format.h"

namespace tarnvex::replay {

void FindRowOrder(const LayoutSample& sample, PriceLayout& layout, bool allowNewestFirst) {
  if (sample.rows.empty()) {
    return;
  }
  const std::vector<TimeSample> samples = TimeSamples(sample, layout);
  TimeParser parser(layout.times);
  bool rises = false;
  std::size_t fall = 0;
  std::size_t falls = 0;
  double last = 0;
  double previous = 0;
  bool have = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double time = 0;
    bool inTimeOfDay = false;
    const TimeError error =
        layout.timeOfDay >= 0
            ? parser.ParseJoined(samples[i].time, samples[i].timeOfDay, time, inTimeOfDay)
            : parser.Parse(samples[i].time, time);
    // A row that fails is refused where it stands, before any order is.
    if (error != TimeError::None || time < kEarliestTime || time > kLatestTime) {
      break;
    }
    if (have && time > last) {
      rises = true;
    }
    if (have && time < last) {
      if (falls++ == 0) {
        fall = i;
        previous = last;
      }
    }
    last = time;
    have = true;
  }
  layout.newestFirst = falls >= 2 && !rises;
  if (layout.newestFirst && !allowNewestFirst) {
    const TimeSample& later = samples[fall];
    const std::string reverse = layout.header
                                    ? "(head -n 1 FILE; tail -n +2 FILE | tac) > oldest-first.csv"
                                    : "tac FILE > oldest-first.csv";
    double time = 0;
    bool inTimeOfDay = false;
    TimeParser again(layout.times);
    if (layout.timeOfDay >= 0) {
      again.ParseJoined(later.time, later.timeOfDay, time, inTimeOfDay);
    } else {
      again.Parse(later.time, time);
    }
    const Field& field = sample.rows[fall].fields[static_cast<std::size_t>(layout.time)];
    throw InputError(sample.name, later.line, field.offset + 1,
                     "the rows run newest first (" + FormatTime(previous) + " on the row before, " +
                         FormatTime(time) +
                         " on this one): the tool replays prices oldest first and does not "
                         "reverse a file; reverse its rows, keeping any header on top: " +
                         reverse);
  }
}

}  // namespace tarnvex::replay
