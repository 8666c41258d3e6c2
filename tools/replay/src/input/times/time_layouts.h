// The ways price files write their times, beyond ISO 8601 and Unix seconds:
// Unix milliseconds to nanoseconds, dates and times of day written with
// digits in a known order (20190101 170200, 2000.01.17 10:00, 01.04.2025
// 00:00:00.000, 02/03/2010 16:53:50), a date and a time of day in two
// columns, and any layout given as a format of the date library's parse.
// Each file has one layout, found from its first rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "input/times/time_zone.h"

namespace tarnvex::replay {

// What is wrong with a time, for the messages.
enum class TimeError {
  None,
  NotATime,     // neither Unix seconds nor ISO 8601
  NotIso,       // an ISO 8601 time of the wrong form
  BadDate,      // no such ISO date, hour or minute
  BadSeconds,   // the seconds of an ISO time
  NotLayout,    // not written in the file's layout
  BadCalendar,  // written in the layout, but no such date, hour, minute or second
  NotUnix,      // not a Unix time in the file's unit
  NotFormat,    // does not match --time-format
  Nonexistent,  // a local time that the clocks skipped
  BadOffset,    // an offset from UTC of another form than +HH:MM, or beyond 14 hours
};

enum class TimeKind {
  Standard,  // ISO 8601 in UTC or Unix seconds, decided row by row
  Unix,      // Unix milliseconds, microseconds or nanoseconds
  Fields,    // a date, and a time of day, written with digits
  Custom,    // --time-format
};

enum class DateOrder { YearFirst, DayFirst, MonthFirst };

struct TimeLayout {
  TimeKind kind = TimeKind::Standard;
  int unitDigits = 0;      // Unix: 3 (ms), 6 (us) or 9 (ns)
  bool unitGiven = false;  // by --time-unit, not by the size of the numbers
  DateOrder order = DateOrder::YearFirst;
  char dateSeparator = '-';  // Fields: '-', '.', '/', or 0 for YYYYMMDD
  bool monthName = false;    // Fields: Jan ... Dec (31-Dec-10, 07-Jan-2019)
  int yearDigits = 4;        // Fields: 2 for a year 1969 to 2068 (11/09/17)
  std::string format;        // Custom
  bool formatHasOffset = false;
  bool writtenOffsets = false;              // Standard: ISO 8601 times with +HH:MM
  bool joined = false;                      // a date column and a time-of-day column
  bool gluedTimeOfDay = false;              // joined: [H]HMM or [H]HMMSS
  bool colonsAfterDigits = false;           // YYYYMMDD HH:MM[:SS], not glued
  std::shared_ptr<const LocalClock> clock;  // null: the times are UTC
  std::string orderEvidence;                // why the day and month stand in this order
  // "YYYYMMDD HHMMSS[fff]", "Unix milliseconds (13 digits)", ...
  [[nodiscard]] std::string Describe() const;
  // "UTC", "UTC-05:00 (utc-offset)", "America/New_York (timezone)", the
  // options marked.
  [[nodiscard]] std::string Zone() const;
};

// A date alone ("2006-01-02", "2000.01.17", "20190101") and a time of day
// alone ("10:00", "16:00:00.250"): a pair of columns that make one time.
bool IsDateAlone(std::string_view text);
bool IsTimeOfDay(std::string_view text);
// A time of day of digits alone, HHMM or HHMMSS, the hour's leading zero
// optional ("1000", "931", "093000"), as files write it in a column of its
// own beside the date.
bool IsGluedTimeOfDay(std::string_view text);
// A date alone and a time of day that goes with it: H:MM[:SS[.fff]], or
// glued digits in columns named a date and a time (unnamed, HHMM[SS]
// beside a date written YYYYMMDD only).
bool IsDateAndTimeOfDay(std::string_view date, std::string_view timeOfDay, bool named = false);

// The time fields of one of the first rows, and its line.
struct TimeSample {
  std::string_view time;
  std::string_view timeOfDay;  // joined layouts only
  std::size_t line;
};

struct TimeOptions {
  std::string format;  // --time-format
  std::string unit;    // --time-unit: s, ms, us, ns
  std::shared_ptr<const LocalClock> clock;
  // The column is named a date: eight digits are YYYYMMDD, never Unix
  // seconds of 1970.
  bool dateColumn = false;
};

// Why no layout was found: the words, and which sample, field and byte.
struct TimeRefusal {
  std::string message;
  std::size_t sample = 0;
  bool inTimeOfDay = false;
  std::size_t offset = 0;
};

// The layout of the first sample's time; the others settle a day/month
// order that the first leaves open. False, with the refusal filled, when
// the times fit no layout or leave a choice the tool does not guess.
bool DetectTimeLayout(const std::vector<TimeSample>& samples, const TimeOptions& options,
                      TimeLayout& layout, TimeRefusal& refusal);

// Reads the times of a layout other than the standard one. One per reader:
// it keeps the last date and the last offset of the zone.
class LayoutTimes {
 public:
  explicit LayoutTimes(TimeLayout layout);
  TimeError Parse(std::string_view text, double& seconds);
  // A date column and a time-of-day column; inTimeOfDay tells which field
  // an error lies in.
  TimeError ParseJoined(std::string_view date, std::string_view timeOfDay, double& seconds,
                        bool& inTimeOfDay);
  // The words for the last error of text, and the byte of text it lies at.
  [[nodiscard]] std::string Describe(TimeError error, std::string_view text,
                                     std::size_t& offset) const;
  [[nodiscard]] const TimeLayout& Layout() const { return layout_; }
  // The last time read as whole seconds in UTC and the seconds after them
  // (under a minute), the parts its double was added from: the nanoseconds
  // come from them exactly, as the double cannot keep them.
  [[nodiscard]] std::int64_t StampSeconds() const { return stampSeconds_; }
  [[nodiscard]] double StampFraction() const { return stampFraction_; }

 private:
  TimeError Fields(std::string_view text, double& seconds);
  TimeError Unix(std::string_view text, double& seconds);
  TimeError Custom(std::string_view text, double& seconds);
  // The offset that ends a time of a --time-format with %z: the text
  // before it, and the offset in seconds east of UTC.
  TimeError WrittenOffset(std::string_view text, std::string_view& local, std::int64_t& offset);
  TimeError Date(std::string_view text, std::size_t& position, std::int64_t& days);
  TimeError Finish(std::int64_t local, double secondsInMinute, double& seconds);

  TimeLayout layout_;
  bool gluedTime_;  // the time after a date of digits alone: HHMM[SS[fff]]
  // The last date read, which the rows of a day share.
  char dateText_[16] = {};
  std::size_t dateLength_ = 0;
  std::int64_t dateDays_ = 0;
  // The offset of the zone over a span of local times.
  std::int64_t validFrom_ = 0;
  std::int64_t validTo_ = 0;
  std::int64_t offset_ = 0;
  std::istringstream stream_;
  std::string localFormat_;  // a format with %z, without it
  std::string joinedText_;
  // Where the last error lies, and the clocks' jump for a skipped time.
  std::size_t errorOffset_ = 0;
  std::int64_t errorLocal_ = 0;
  std::int64_t stampSeconds_ = 0;
  double stampFraction_ = 0;
};

}  // namespace tarnvex::replay
