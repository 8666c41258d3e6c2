// The order of the rows: newest first when the times of the first rows
// never rise and fall at least twice (one row before its predecessor is
// a row out of order, refused where it stands). Such a file is replayed
// from its last row to its first, in time order.
#include "input/layout/layout_steps.h"
#include "input/times/time_parser.h"

namespace tarnvex::replay {

void FindRowOrder(const LayoutSample& sample, PriceLayout& layout) {
  if (sample.firstTimed >= sample.rows.size()) {
    return;
  }
  const std::vector<TimeSample> samples = TimeSamples(sample, layout, sample.firstTimed);
  TimeParser parser(layout.times);
  bool rises = false;
  std::size_t falls = 0;
  double last = 0;
  bool have = false;
  for (const TimeSample& row : samples) {
    double time = 0;
    bool inTimeOfDay = false;
    const TimeError error = layout.timeOfDay >= 0
                                ? parser.ParseJoined(row.time, row.timeOfDay, time, inTimeOfDay)
                                : parser.Parse(row.time, time);
    // A row that fails is refused where it stands, before any order is.
    if (error != TimeError::None || time < kEarliestTime || time > kLatestTime) {
      break;
    }
    if (have && time > last) {
      rises = true;
    }
    if (have && time < last) {
      ++falls;
    }
    last = time;
    have = true;
  }
  layout.newestFirst = falls >= 2 && !rises;
}

}  // namespace tarnvex::replay
