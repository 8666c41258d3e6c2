#include "input/times/time_parser.h"

#include <date/date.h>
#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "util/plain_decimal.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plain reader goes first and fast_float takes what it declines, such as exponents. The whole
// text must be used up, so "12x" fails, and isfinite turns away the "inf" and "nan" that
// fast_float accepts.
bool ParseNumber(std::string_view text, double& value) {
  if (ParsePlainDecimal(text, value)) {
    return true;
  }
  const char* end = text.data() + text.size();
  auto result = fast_float::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The seconds of an ISO 8601 time: two digits, then optionally a point and
// more digits, below 60.
inline bool ReadSeconds(std::string_view second, double& value) {
  // The shape is checked before the value because ParseNumber alone would also take "-5" or "1e1".
  // "07" and "07.25" pass; "7" and "07." do not.
  bool wellFormed = second.size() >= 2 && IsDigit(second[0]) && IsDigit(second[1]);
  if (wellFormed && second.size() > 2) {
    wellFormed = second[2] == '.' && second.size() > 3;
    for (std::size_t i = 3; wellFormed && i < second.size(); ++i) {
      wellFormed = IsDigit(second[i]);
    }
  }
  return wellFormed && ParseNumber(second, value) && value < 60;
}

// YYYY-MM-DD?HH:MM with every digit in place and a real date and time, as
// nearly every file writes its minutes: read without a stream, which costs
// thousands of instructions a minute where bars change minute every row.
// Anything else goes to the general parser, which decides as it always did;
// this gives the same minute for every text it takes.
bool ReadPlainMinute(std::string_view text, date::sys_time<std::chrono::minutes>& minute) {
  for (const std::size_t i : {0U, 1U, 2U, 3U, 5U, 6U, 8U, 9U, 11U, 12U, 14U, 15U}) {
    if (!IsDigit(text[i])) {
      return false;
    }
  }
  if (text[7] != '-') {
    return false;
  }
  const auto two = [&text](std::size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
  const int hour = two(11);
  const int minutes = two(14);
  const date::year_month_day day{date::year{two(0) * 100 + two(2)},
                                 date::month{static_cast<unsigned>(two(5))},
                                 date::day{static_cast<unsigned>(two(8))}};
  if (!day.ok() || hour > 23 || minutes > 59) {
    return false;
  }
  minute = date::sys_days{day} + std::chrono::hours{hour} + std::chrono::minutes{minutes};
  return true;
}

// Unix seconds written [-+]digits[.digits] as nanoseconds, exactly: the
// digits past the ninth decimal round to the nearest nanosecond.
bool DecimalNanoseconds(std::string_view text, std::int64_t& nanoseconds) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    i = 1;
  }
  std::int64_t whole = 0;
  const std::size_t start = i;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (i - start >= 12) {
      return false;
    }
    whole = whole * 10 + (text[i] - '0');
  }
  if (i == start) {
    return false;
  }
  std::int64_t fraction = 0;
  if (i < text.size()) {
    if (text[i] != '.') {
      return false;
    }
    ++i;
    std::int64_t scale = 100000000;
    bool roundUp = false;
    for (std::size_t d = 0; i < text.size(); ++i, ++d) {
      if (!IsDigit(text[i])) {
        return false;
      }
      if (d < 9) {
        fraction += (text[i] - '0') * scale;
        scale /= 10;
      } else if (d == 9) {
        roundUp = text[i] >= '5';
      }
    }
    fraction += roundUp ? 1 : 0;
  }
  const std::int64_t magnitude = whole * 1000000000 + fraction;
  nanoseconds = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

TimeParser::TimeParser(const TimeLayout& layout) {
  // A standard layout leaves layout_ null, which is what the other methods test to choose the
  // built-in reading.
  if (layout.kind != TimeKind::Standard) {
    layout_ = std::make_unique<LayoutTimes>(layout);
  }
}

TimeParser::Error TimeParser::ParseJoined(std::string_view date, std::string_view timeOfDay,
                                          double& seconds, bool& inTimeOfDay) {
  if (!layout_) {
    inTimeOfDay = false;
    return Error::NotATime;
  }
  return layout_->ParseJoined(date, timeOfDay, seconds, inTimeOfDay);
}

TimeParser::Error TimeParser::Parse(std::string_view text, double& seconds) {
  if (layout_) [[unlikely]] {
    return layout_->Parse(text, seconds);
  }
  const bool iso = text.size() >= 5 && text[4] == '-';
  if (!iso) {
    unixSeconds_ = true;
    if (!text.empty() && ParseNumber(text, seconds)) {
      unixValue_ = seconds;
      return Error::None;
    }
    return Error::NotATime;
  }
  unixSeconds_ = false;
  // YYYY-MM-DDTHH:MM:SS[.fff][Z]
  if (text.size() < 19 || text[13] != ':' || text[16] != ':' ||
      (text[10] != 'T' && text[10] != ' ')) {
    return Error::NotIso;
  }
  if ((!haveMinute_ || std::memcmp(minuteText_, text.data(), sizeof minuteText_) != 0) &&
      !ReadMinute(text)) {
    return Error::BadDate;
  }
  std::string_view second = text.substr(17);
  if (!second.empty() && second.back() == 'Z') {
    second.remove_suffix(1);
  }
  double value = 0;
  if (!ReadSeconds(second, value)) [[unlikely]] {
    return WithOffset(text.substr(17), seconds);
  }
  stampSeconds_ = minuteWhole_;
  stampFraction_ = value;
  seconds = minuteSeconds_ + value;
  return Error::None;
}

bool TimeParser::ReadMinute(std::string_view text) {
  date::sys_time<std::chrono::minutes> minute;
  if (!ReadPlainMinute(text, minute)) [[unlikely]] {
    std::istringstream in{std::string(text.substr(0, 16))};
    in >> date::parse(text[10] == 'T' ? "%Y-%m-%dT%H:%M" : "%Y-%m-%d %H:%M", minute);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
      return false;
    }
  }
  std::memcpy(minuteText_, text.data(), sizeof minuteText_);
  minuteWhole_ =
      std::chrono::duration_cast<std::chrono::seconds>(minute.time_since_epoch()).count();
  minuteSeconds_ = static_cast<double>(minuteWhole_);
  haveMinute_ = true;
  return true;
}

TimeParser::Error TimeParser::WithOffset(std::string_view second, double& seconds) {
  if (second.size() < 8 || (second[second.size() - 6] != '+' && second[second.size() - 6] != '-')) {
    return Error::BadSeconds;
  }
  std::int64_t offset = 0;
  if (ReadUtcOffset(second.substr(second.size() - 6), false, offset) != OffsetText::Read) {
    return Error::BadOffset;
  }
  second.remove_suffix(6);
  double value = 0;
  if (!ReadSeconds(second, value)) {
    return Error::BadSeconds;
  }
  // The whole seconds in UTC first, then those within the minute, as every
  // layout adds them.
  stampSeconds_ = minuteWhole_ - offset;
  stampFraction_ = value;
  seconds = (minuteSeconds_ - static_cast<double>(offset)) + value;
  return Error::None;
}

std::string TimeParser::Describe(Error error, std::string_view text, std::size_t& offset) const {
  offset = 0;
  if (layout_) {
    return layout_->Describe(error, text, offset);
  }
  switch (error) {
    case Error::None:
      return {};
    case Error::NotATime:
      return QuoteInput(text) +
             " is not a time: expected Unix seconds or an ISO 8601 UTC time such as "
             "2024-03-01T09:30:00.250Z";
    case Error::NotIso:
      return QuoteInput(text) + " is not an ISO 8601 time of the form 2024-03-01T09:30:00.250Z";
    case Error::BadDate:
      return QuoteInput(text.substr(0, 16)) +
             " is not a valid UTC date and time (year-month-day hour:minute)";
    case Error::BadSeconds:
      // The seconds start at byte 17, after the second colon; Parse gives this error after
      // checking that the text has 19 bytes.
      offset = 17;
      return QuoteInput(text.substr(17)) +
             " is not a number of seconds from 00 to 59.999 (after it only Z, for UTC, or an "
             "offset from UTC, +HH:MM or -HH:MM, may follow)";
    case Error::BadOffset:
      // WithOffset found at least 8 bytes before giving this error, so the subtraction cannot
      // wrap.
      offset = text.size() - 6;
      return QuoteInput(text.substr(offset)) +
             " is not an offset from UTC within 14 hours (+HH:MM or -HH:MM, or Z for UTC)";
    default:
      break;
  }
  return {};
}

bool TimeParser::Parse(std::string_view text, double& seconds, std::string& error,
                       std::size_t& offset) {
  const Error problem = Parse(text, seconds);
  error = Describe(problem, text, offset);
  return problem == Error::None;
}

std::int64_t TimeParser::Nanoseconds(std::string_view text) const {
  if (layout_) {
    return NanosecondsOf(layout_->StampSeconds(), layout_->StampFraction());
  }
  if (!unixSeconds_) {
    return NanosecondsOf(stampSeconds_, stampFraction_);
  }
  std::int64_t nanoseconds = 0;
  if (DecimalNanoseconds(text, nanoseconds)) {
    return nanoseconds;
  }
  // An exponent: the double is all there is.
  const double whole = std::floor(unixValue_);
  return NanosecondsOf(static_cast<std::int64_t>(whole), unixValue_ - whole);
}

std::string OutsideClockMessage(std::string_view text) {
  return "the time " + QuoteInput(text) +
         " lies outside the 32-bit seconds clock that SafeMode reads (1901-12-13 to 2038-01-19)";
}

std::string OutOfOrderMessage(std::string_view text, double time, double previous,
                              const TimeLayout& layout, bool newestFirst, bool skipping) {
  // Both times on the file's own clock: the one the rows are written in.
  const LocalClock* clock =
      layout.formatHasOffset || layout.writtenOffsets ? nullptr : layout.clock.get();
  const auto local = [clock](double utc) { return clock != nullptr ? clock->ToLocal(utc) : utc; };
  const std::string zone = clock != nullptr ? clock->Name() : "UTC";
  std::string message =
      "the time " + QuoteInput(text) +
      (newestFirst ? " goes forwards in a file that runs newest first: " : " goes backwards: ") +
      FormatTime(local(time)) + " " + zone + " on this row, " + FormatTime(local(previous)) + " " +
      zone + " on the row before; rows must be " +
      (newestFirst ? "in one time order" : "in time order");
  if (!skipping) {
    message += " (" + MarkOption("skip-bad-rows") + " leaves such rows out)";
  }
  return message;
}

}  // namespace tarnvex::replay
