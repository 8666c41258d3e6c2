// Times as the price and order files write them: Unix seconds, ISO 8601
// in UTC, or the layout found for the file (time_layouts.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "input/times/time_layouts.h"

namespace tarnvex::replay {

// Reads Unix seconds ("1709285400", "1709285400.25") or an ISO 8601 time in
// UTC ("2024-03-01T09:30:00.250Z", also with a space for the T, the Z
// optional, seconds with any number of decimals). The calendar part is read
// digit by digit where every digit is in place, through the date library
// otherwise; rows of one file share their date and minute, so the last one
// is kept and only the seconds are parsed again. Given
// another layout, it reads that one instead.
class TimeParser {
 public:
  using Error = TimeError;
  TimeParser() = default;
  explicit TimeParser(const TimeLayout& layout);
  // Sets seconds and answers Error::None, or says what is wrong.
  Error Parse(std::string_view text, double& seconds);
  // A date and a time of day in two fields (a joined layout).
  Error ParseJoined(std::string_view date, std::string_view timeOfDay, double& seconds,
                    bool& inTimeOfDay);
  // What is wrong, in words, and the byte of text where it lies.
  std::string Describe(Error error, std::string_view text, std::size_t& offset) const;
  // Parse and Describe in one call, for readers that are not in a hurry.
  bool Parse(std::string_view text, double& seconds, std::string& error, std::size_t& offset);
  // The last time parsed (text, as given to Parse) as nanoseconds since
  // 1970 UTC, exact to the nanosecond where the text writes no finer
  // digits: the double that Parse gives keeps about 240 ns near now. Call
  // it only for a time Parse accepted within SafeMode's clock.
  [[nodiscard]] std::int64_t Nanoseconds(std::string_view text) const;

 private:
  // The date and minute of an ISO 8601 time, kept for the rows that share
  // them: read once a minute.
  [[gnu::noinline]] bool ReadMinute(std::string_view text);
  // Seconds that do not read as those of UTC: an offset from UTC, +HH:MM
  // or -HH:MM, may follow them. Out of the way of the times in UTC.
  [[gnu::cold, gnu::noinline]] Error WithOffset(std::string_view second, double& seconds);

  std::unique_ptr<LayoutTimes> layout_;  // null: ISO 8601 or Unix seconds
  bool haveMinute_ = false;
  char minuteText_[16] = {};
  double minuteSeconds_ = 0;
  std::int64_t minuteWhole_ = 0;
  // The parts of the last ISO time (as LayoutTimes keeps them), or a Unix
  // time in seconds, whose nanoseconds are read from its text.
  bool unixSeconds_ = false;
  double unixValue_ = 0;
  std::int64_t stampSeconds_ = 0;
  double stampFraction_ = 0;
};

// Whole seconds and a fraction under a minute as nanoseconds: the fraction
// is the double nearest its text, so with up to nine decimals the product
// lies within a millionth of a nanosecond of the text's whole count.
inline std::int64_t NanosecondsOf(std::int64_t seconds, double fraction) {
  return seconds * 1000000000 + std::llround(fraction * 1e9);
}

// The messages of a time outside SafeMode's clock and of one out of order,
// as every reader says them.
std::string OutsideClockMessage(std::string_view text);
// The same of a price file's row: the row's time and the one before, both
// on the file's own clock and labelled with it, and what leaves such rows
// out unless they are being left out already. newestFirst: a time that
// rises in a file that runs newest first.
std::string OutOfOrderMessage(std::string_view text, double time, double previous,
                              const TimeLayout& layout, bool newestFirst, bool skipping);

}  // namespace tarnvex::replay
