// Times and durations as the reports print them. A time is seconds since
// 1970-01-01 00:00:00 UTC, fractions allowed.
#pragma once

#include <cstdint>
#include <string>

namespace tarnvex::replay {

// "2024-03-01 09:30:00.250": UTC, to the millisecond.
std::string FormatTime(double seconds);
// "2024-03-01T09:30:00.250Z", for files that scripts read.
std::string FormatIsoTime(double seconds);
// "3h 05m 12s", "45.5s".
std::string FormatDuration(double seconds);

// A day of the calendar by its number since 1970-01-01: "2024-03-07".
std::string DayText(std::int64_t day);
// The whole days [from, to) in seconds as the first and the last day,
// "2024-03-07 to 2024-03-09", or the one day.
std::string WindowText(double from, double to);

}  // namespace tarnvex::replay
