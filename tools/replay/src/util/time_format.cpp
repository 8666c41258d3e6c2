#include "util/time_format.h"

#include <date/date.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tarnvex::replay {

namespace {

// date::format goes through a stream and its locale for every time, which
// a curve of many thousand rows pays row by row: the years of four digits
// are written here by hand, the same text; any other through date.
std::string Formatted(double seconds, char between, const char* zone, const char* format) {
  using namespace std::chrono;
  const auto ms = static_cast<long long>(std::llround(seconds * 1000.0));
  const sys_time<milliseconds> when{milliseconds{ms}};
  const sys_days day = floor<days>(when);
  const date::year_month_day date{day};
  const int year = static_cast<int>(date.year());
  if (year < 0 || year > 9999) {
    return date::format(format, when);
  }
  const auto inDay = static_cast<unsigned>((when - day).count());  // below 86 400 000
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u%c%02u:%02u:%02u.%03u%s", year,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), between,
                inDay / 3600000 % 24, inDay / 60000 % 60, inDay / 1000 % 60, inDay % 1000, zone);
  return text;
}

}  // namespace

std::string FormatTime(double seconds) { return Formatted(seconds, ' ', "", "%F %T"); }

std::string FormatIsoTime(double seconds) { return Formatted(seconds, 'T', "Z", "%FT%TZ"); }

std::string FormatDuration(double seconds) {
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
  }
  // Rounded once, before the split, so that carries reach every part: 3599.6 becomes 3600 and
  // prints "1h 00m 00s".
  const auto whole = static_cast<long long>(std::llround(seconds));
  const long long days = whole / 86400;
  const long long hours = whole % 86400 / 3600;
  const long long minutes = whole % 3600 / 60;
  const long long secs = whole % 60;
  // From a day up the seconds are left out: 90061 gives "1d 01h 01m".
  if (days > 0) {
    std::snprintf(text, sizeof text, "%lldd %02lldh %02lldm", days, hours, minutes);
  } else if (hours > 0) {
    std::snprintf(text, sizeof text, "%lldh %02lldm %02llds", hours, minutes, secs);
  } else {
    std::snprintf(text, sizeof text, "%lldm %02llds", minutes, secs);
  }
  return text;
}

std::string DayText(std::int64_t day) {
  return FormatTime(static_cast<double>(day) * 86400).substr(0, 10);
}

std::string WindowText(double from, double to) {
  constexpr double kDay = 86400;
  const auto first = static_cast<std::int64_t>(std::floor(from / kDay));
  // The end is exclusive, hence the minus one: 0 to 172800 covers days 0 and 1, 0 to 86400 only
  // day 0.
  const auto last = static_cast<std::int64_t>(std::floor(to / kDay)) - 1;
  return first == last ? DayText(first) : DayText(first) + " to " + DayText(last);
}

}  // namespace tarnvex::replay
