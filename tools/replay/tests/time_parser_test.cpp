// The minutes of ISO 8601 times, read by the plain reader where every digit
// is in place and by the date library otherwise: both give what the date
// library alone gives, and refuse what it refuses.
#include "input/times/time_parser.h"

#include <date/date.h>
#include <gtest/gtest.h>
#include <tarnvex/replay/vocabulary.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "util/time_format.h"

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

TimeLayout UnixLayout(int digits) {
  TimeLayout layout;
  layout.kind = TimeKind::Unix;
  layout.unitDigits = digits;
  return layout;
}

TimeLayout GluedLayout() {
  TimeLayout layout;
  layout.kind = TimeKind::Fields;
  layout.dateSeparator = 0;
  return layout;
}

TimeLayout FormatLayout(const char* format, bool offset) {
  TimeLayout layout;
  layout.kind = TimeKind::Custom;
  layout.format = format;
  layout.formatHasOffset = offset;
  return layout;
}

TimeLayout ZoneLayout(const char* offset) {
  TimeLayout layout;
  layout.kind = TimeKind::Fields;
  layout.clock = LocalClock::Offset(offset);
  return layout;
}

// Every layout's nanoseconds are the text's, where the double keeps about
// 240 ns; and, but for Unix seconds (read whole as one number), the double
// of the nanoseconds is the double of the text, so a frame of them replays
// as the file does.
TEST(TimeParser, NanosecondsAreTheTextsInEveryLayout) {
  struct Case {
    TimeLayout layout;
    const char* text;
    std::int64_t nanoseconds;
    bool sameDouble;
  };
  const std::vector<Case> cases = {
      {{}, "2024-03-01T09:30:00.123456789Z", 1709285400123456789, true},
      {{}, "2024-03-01 09:30:59.999999999", 1709285459999999999, true},
      {{}, "1969-12-31 23:59:59.000000001", -999999999, true},
      {{}, "2024-09-03T09:30:00.000000001-04:00", 1725370200000000001, true},
      {{}, "2024-03-01T09:30:00.1234567896Z", 1709285400123456790, false},
      {{}, "1709285400.123456789", 1709285400123456789, false},
      {{}, "1709285400.1234567896", 1709285400123456790, false},
      {{}, "-1.5", -1500000000, true},
      {{}, "1709285400", 1709285400000000000, true},
      {{}, "1.7092854e9", 1709285400000000000, true},
      {UnixLayout(9), "1709285400123456789", 1709285400123456789, true},
      {UnixLayout(6), "-1000001", -1000001000, true},
      {UnixLayout(3), "1483228800250", 1483228800250000000, true},
      {GluedLayout(), "20190203 190000994", 1549220400994000000, true},
      {ZoneLayout("-05:00"), "2019-02-03 19:00:00.000000007", 1549238400000000007, true},
      {FormatLayout("%d-%b-%Y %H:%M:%S", false), "07-Jan-2019 10:00:00.123456789",
       1546855200123456789, true},
      {FormatLayout("%d-%b-%Y %H:%M:%S%z", true), "07-Jan-2019 10:00:00.5+0900",
       1546822800500000000, true},
  };
  for (const Case& c : cases) {
    TimeParser parser(c.layout);
    double seconds = 0;
    ASSERT_EQ(parser.Parse(c.text, seconds), TimeParser::Error::None) << c.text;
    EXPECT_EQ(parser.Nanoseconds(c.text), c.nanoseconds) << c.text;
    if (c.sameDouble) {
      EXPECT_EQ(TimeOfNanoseconds(c.nanoseconds), seconds) << c.text;
    }
  }
}

// Times are written by hand where the year has four digits: the same text
// as the date library's, rounded to the millisecond, across days, leap
// days, before 1970 and at the ends where it hands over to the library.
TEST(TimeFormat, WritesWhatTheDateLibraryWrites) {
  const double cases[] = {
      0,
      1709337600.0005,   // half a millisecond rounds up
      1709337599.9996,   // into the next day
      1709251199.999,    // the last millisecond of a leap day's eve
      951782400,         // 2000-02-29
      -1,                // 1969-12-31 23:59:59
      -0.0004,           // rounds to 0
      -62135596800.0,    // 0001-01-01
      -62167219200.0,    // 0000-01-01, the first year written by hand
      -62167219200.001,  // year -1: the library's
      253402300799.999,  // 9999-12-31 23:59:59.999
      253402300800.0,    // 10000-01-01: the library's
      1709337600.123,
  };
  for (const double seconds : cases) {
    SCOPED_TRACE(seconds);
    using namespace std::chrono;
    const sys_time<milliseconds> when{milliseconds{std::llround(seconds * 1000.0)}};
    EXPECT_EQ(FormatIsoTime(seconds), date::format("%FT%TZ", when));
    EXPECT_EQ(FormatTime(seconds), date::format("%F %T", when));
  }
}

}  // namespace
}  // namespace tarnvex::replay
