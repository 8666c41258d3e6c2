/*
 * Finds the layout of a file's times by trying four steps in turn on the first samples. They share
 * one TimeDetection, which refers to the caller's layout and refusal, so what a step writes
 * reaches the caller directly.
 */
#include <utility>

#include "input/times/time_detection.h"

namespace tarnvex::replay {

bool TimeDetection::Refuse(std::string message, std::size_t sample, bool inTimeOfDay,
                           std::size_t offset) {
  refusal = TimeRefusal{std::move(message), sample, inTimeOfDay, offset};
  return false;
}

bool TimeDetection::CheckFirst() {
  const TimeSample& first = First();
  LayoutTimes times(layout);
  double seconds = 0;
  bool inTimeOfDay = false;
  const TimeError error = layout.joined
                              ? times.ParseJoined(first.time, first.timeOfDay, seconds, inTimeOfDay)
                              : times.Parse(first.time, seconds);
  // A skipped local time still proves the layout: its text was read in full and only the clock has
  // no such moment.
  if (error == TimeError::None || error == TimeError::Nonexistent) {
    return true;
  }
  std::size_t offset = 0;
  std::string message = times.Describe(error, inTimeOfDay ? first.timeOfDay : first.time, offset);
  return Refuse(std::move(message), 0, inTimeOfDay, offset);
}

bool DetectTimeLayout(const std::vector<TimeSample>& samples, const TimeOptions& options,
                      TimeLayout& layout, TimeRefusal& refusal) {
  // Needs at least one sample, as front() is read unchecked. Starting from defaults keeps an
  // earlier call's layout out of this one.
  layout = TimeLayout{};
  layout.clock = options.clock;
  layout.joined = !samples.front().timeOfDay.empty();
  layout.gluedTimeOfDay = layout.joined && IsGluedTimeOfDay(samples.front().timeOfDay);
  TimeDetection detection{samples, options, layout, refusal};
  // An empty answer passes the times on, while false ends the search with the refusal filled.
  for (const TimeStep step : {&GivenTimeFormat, &UnixTimes, &IsoTimes, &DateAndTimeOfDay}) {
    if (const std::optional<bool> found = step(detection)) {
      return *found;
    }
  }
  return false;  // DateAndTimeOfDay decides every time that reaches it
}

}  // namespace tarnvex::replay
