// The minutes of ISO 8601 times, read by the plain reader where every digit
// is in place and by the date library otherwise: both give what the date
// library alone gives, and refuse what it refuses.
#include "input/times/time_parser.h"

#include <date/date.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarnvex::replay {
namespace {

// The minute as the date library reads it, the seconds added as the parser
// adds them.
std::optional<double> Reference(const std::string& text) {
  std::istringstream in{text.substr(0, 16)};
  date::sys_time<std::chrono::minutes> minute;
  in >> date::parse(text[10] == 'T' ? "%Y-%m-%dT%H:%M" : "%Y-%m-%d %H:%M", minute);
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
    return std::nullopt;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(minute.time_since_epoch());
  return static_cast<double>(seconds.count()) + 7.5;
}

std::optional<double> Parsed(const std::string& text) {
  TimeParser parser;
  double seconds = 0;
  if (parser.Parse(text + ":07.5Z", seconds) != TimeParser::Error::None) {
    return std::nullopt;
  }
  return seconds;
}

TEST(TimeParser, MinutesAreTheDateLibrarysOnEveryDayAndAtTheEdges) {
  std::vector<std::string> texts = {
      "2000-02-29T23:59", "2100-02-29T00:00", "1900-02-29 12:00", "2024-02-29 12:00",
      "2023-02-29T12:00", "2024-04-31T00:00", "2024-13-01T00:00", "2024-00-10T00:00",
      "2024-01-00T00:00", "2024-01-32T00:00", "2024-01-01T24:00", "2024-01-01T23:60",
      "0000-01-01T00:00", "9999-12-31T23:59", "1970-01-01T00:00", "1969-12-31T23:59",
      "2024-1-01T00:00 ", "2024-01-1 T00:00", "2024-01-01T0:000", "2024-01-01T00:0x",
      "2024/01-01T00:00", "+024-01-01T00:00", "2024-01-01T-1:00", "20a4-01-01T00:00"};
  char text[32];
  for (const int year : {1999, 2000, 2001, 2100}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 32; ++day) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d", year, month, day,
                      day % 2 != 0 ? 'T' : ' ', (day * 7) % 25, (day * 13) % 61);
        texts.emplace_back(text);
      }
    }
  }
  int taken = 0;
  for (const std::string& minute : texts) {
    // Each text once on a fresh parser, and once after another minute, so
    // that no kept minute answers for it.
    const std::optional<double> expected = Reference(minute);
    EXPECT_EQ(Parsed(minute), expected) << minute;
    TimeParser parser;
    double seconds = 0;
    ASSERT_EQ(parser.Parse("2011-11-11T11:11:11Z", seconds), TimeParser::Error::None);
    const bool read = parser.Parse(minute + ":07.5Z", seconds) == TimeParser::Error::None;
    EXPECT_EQ(read, expected.has_value()) << minute;
    if (read && expected) {
      EXPECT_EQ(seconds, *expected) << minute;
    }
    taken += expected ? 1 : 0;
  }
  // The table holds both kinds in numbers.
  EXPECT_GT(taken, 1000);
  EXPECT_GT(static_cast<int>(texts.size()) - taken, 100);
}

}  // namespace
}  // namespace tarnvex::replay
