// The order of the rows: newest first when the times of the first rows
// fall at least twice and more than twice as often as they rise (a row
// out of order, either way, is refused where it stands, or left out with
// --skip-bad-rows). Such a file is replayed from its last row to its
// first, in time order.
#include "input/layout/layout_steps.h"
#include "input/times/time_parser.h"

namespace tarnvex::replay {

void FindRowOrder(const LayoutSample& sample, PriceLayout& layout) {
  if (sample.firstTimed >= sample.rows.size()) {
    return;
  }
  const std::vector<TimeSample> samples = TimeSamples(sample, layout, sample.firstTimed);
  TimeParser parser(layout.times);
  std::size_t rises = 0;
  std::size_t falls = 0;
  double last = 0;
  bool have = false;
  for (const TimeSample& row : samples) {
    double time = 0;
    bool inTimeOfDay = false;
    const TimeError error = layout.timeOfDay >= 0
                                ? parser.ParseJoined(row.time, row.timeOfDay, time, inTimeOfDay)
                                : parser.Parse(row.time, time);
    if (error != TimeError::None || time < kEarliestTime || time > kLatestTime) {
      // A row that fails is refused where it stands, before any order is;
      // one that --skip-bad-rows leaves out says nothing of the order.
      if (sample.options.skipBadRows) {
        continue;
      }
      break;
    }
    if (have && time > last) {
      ++rises;
    }
    if (have && time < last) {
      ++falls;
    }
    last = time;
    have = true;
  }
  // The order most steps of the whole sample take: a row out of place
  // among newest-first rows is a bad row of a newest-first file.
  layout.newestFirst = falls >= 2 && falls > 2 * rises;
}

}  // namespace tarnvex::replay
