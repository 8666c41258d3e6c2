// The steps that find the layout of a file's times from its first rows,
// each in a file of its own and tried in order by DetectTimeLayout: a
// --time-format, Unix numbers, ISO 8601, then a date written with digits
// (with the day/month order the rows settle). A step answers whether the
// times are of its kind, and if so whether they read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "input/times/time_layouts.h"

namespace tarnvex::replay {

struct TimeDetection {
  const std::vector<TimeSample>& samples;
  const TimeOptions& options;
  TimeLayout& layout;
  TimeRefusal& refusal;
  // The first row's time, which decides the layout.
  [[nodiscard]] const TimeSample& First() const { return samples.front(); }
  // Fills the refusal; false, for the step to return.
  bool Refuse(std::string message, std::size_t sample = 0, bool inTimeOfDay = false,
              std::size_t offset = 0);
  // Whether the first row reads in the layout found (a local time the
  // clocks skipped is refused where it stands, later).
  bool CheckFirst();
};

// Each step: nothing when the times are not of its kind; else whether a
// layout was found.
using TimeStep = std::optional<bool> (*)(TimeDetection& detection);
std::optional<bool> GivenTimeFormat(TimeDetection& detection);
std::optional<bool> UnixTimes(TimeDetection& detection);
std::optional<bool> IsoTimes(TimeDetection& detection);
std::optional<bool> DateAndTimeOfDay(TimeDetection& detection);

}  // namespace tarnvex::replay
