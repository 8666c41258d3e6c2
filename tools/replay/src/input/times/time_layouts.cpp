#include "input/times/time_layouts.h"

#include <date/date.h>
#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "input/times/date_text.h"
#include "util/text.h"

namespace tarnvex::replay {

std::string TimeLayout::Describe() const {
  switch (kind) {
    case TimeKind::Standard:
      return "ISO 8601 or Unix seconds";
    case TimeKind::Unix: {
      const char* unit = unitDigits == 3   ? "milliseconds"
                         : unitDigits == 6 ? "microseconds"
                                           : "nanoseconds";
      return std::string("Unix ") + unit +
             (unitGiven ? " (" + MarkOption("time-unit") + ")" : std::string(" (by their size)"));
    }
    case TimeKind::Fields: {
      std::string date = DatePattern(order, dateSeparator);
      if (monthName) {
        date.replace(date.find("MM"), 2, "Mon");
      }
      if (yearDigits == 2) {
        date.replace(date.find("YYYY"), 4, "YY");
      }
      std::string text;
      if (joined) {
        text = date + (gluedTimeOfDay ? " and HHMM[SS] in two columns"
                                      : " and HH:MM[:SS[.fff]] in two columns");
      } else if (dateSeparator == 0 && !colonsAfterDigits) {
        text = date + "[ HHMM[SS[fff]]]";
      } else {
        text = date + "[ HH:MM[:SS[.fff]]]";
      }
      if (!orderEvidence.empty()) {
        text += " (" + orderEvidence + ")";
      }
      return text;
    }
    case TimeKind::Custom:
      return MarkOption("time-format", QuoteInput(format)) +
             (joined ? " on the two columns joined" : "");
  }
  return {};
}

// The order of the tests matters: an offset written in the times outranks the clock, and UTC is
// named only when neither applies.
std::string TimeLayout::Zone() const {
  if (formatHasOffset) {
    return "the offset written in each time (%z)";
  }
  if (writtenOffsets) {
    return "the offset written in each time (+HH:MM or Z), converted to UTC";
  }
  if (!clock) {
    return "UTC";
  }
  return clock->Name() + " (" + clock->Option() + "), converted to UTC";
}

// The shape must reach the end of the text, so "2024-03-01 10:00" has a date shape but is not a
// date alone.
bool IsDateAlone(std::string_view text) {
  const DateShape shape = ShapeOf(text);
  return shape.found && shape.end == text.size();
}

bool IsTimeOfDay(std::string_view text) {
  std::size_t position = 0;
  int hour = 0;
  int minute = 0;
  double seconds = 0;
  bool inRange = true;
  return ReadTimeOfDay(text, position, false, hour, minute, seconds, inRange) && inRange;
}

bool IsGluedTimeOfDay(std::string_view text) {
  if (text.size() < 3 || text.size() > 6) {
    return false;
  }
  // An hour without its leading zero (931 for 09:31).
  char padded[8] = {'0'};
  if (text.size() % 2 == 1) {
    std::memcpy(padded + 1, text.data(), text.size());
    text = std::string_view(padded, text.size() + 1);
  }
  std::size_t position = 0;
  int hour = 0;
  int minute = 0;
  double seconds = 0;
  bool inRange = true;
  return ReadTimeOfDay(text, position, true, hour, minute, seconds, inRange) && inRange;
}

bool IsDateAndTimeOfDay(std::string_view date, std::string_view timeOfDay, bool named) {
  if (!IsDateAlone(date)) {
    return false;
  }
  const DateShape shape = ShapeOf(date);
  if (IsTimeOfDay(timeOfDay)) {
    return true;
  }
  // Glued digits beside a date are a time of day where the columns are
  // named so; unnamed, only beside YYYYMMDD, and four or six of them.
  return named ? IsGluedTimeOfDay(timeOfDay)
               : shape.separator == 0 && (timeOfDay.size() == 4 || timeOfDay.size() == 6) &&
                     IsGluedTimeOfDay(timeOfDay);
}

LayoutTimes::LayoutTimes(TimeLayout layout)
    : layout_(std::move(layout)),
      gluedTime_(layout_.dateSeparator == 0 && !layout_.colonsAfterDigits) {
  if (layout_.formatHasOffset) {
    // The offset ends the format (the options' check): it is read apart.
    localFormat_ = layout_.format;
    for (const char* directive : {"%z", "%Ez", "%Oz"}) {
      if (localFormat_.ends_with(directive)) {
        localFormat_.resize(localFormat_.size() - std::char_traits<char>::length(directive));
        break;
      }
    }
  }
}

TimeError LayoutTimes::Parse(std::string_view text, double& seconds) {
  switch (layout_.kind) {
    case TimeKind::Fields:
      return Fields(text, seconds);
    case TimeKind::Unix:
      return Unix(text, seconds);
    case TimeKind::Custom:
      return Custom(text, seconds);
    case TimeKind::Standard:
      break;
  }
  return TimeError::NotLayout;
}

TimeError LayoutTimes::ParseJoined(std::string_view date, std::string_view timeOfDay,
                                   double& seconds, bool& inTimeOfDay) {
  inTimeOfDay = false;
  if (layout_.kind == TimeKind::Custom) {
    joinedText_.assign(date);
    joinedText_ += ' ';
    joinedText_ += timeOfDay;
    return Custom(joinedText_, seconds);
  }
  std::size_t position = 0;
  std::int64_t days = 0;
  const TimeError dateError = Date(date, position, days);
  if (dateError != TimeError::None) {
    return dateError;
  }
  if (position != date.size()) {
    errorOffset_ = position;
    return TimeError::NotLayout;
  }
  position = 0;
  int hour = 0;
  int minute = 0;
  double secondsInMinute = 0;
  bool inRange = true;
  inTimeOfDay = true;
  // 931 for 09:31, 93000 for 09:30:00.
  char padded[8] = {'0'};
  if (layout_.gluedTimeOfDay && (timeOfDay.size() == 3 || timeOfDay.size() == 5)) [[unlikely]] {
    std::memcpy(padded + 1, timeOfDay.data(), timeOfDay.size());
    timeOfDay = std::string_view(padded, timeOfDay.size() + 1);
  }
  if (!ReadTimeOfDay(timeOfDay, position, layout_.gluedTimeOfDay, hour, minute, secondsInMinute,
                     inRange)) {
    errorOffset_ = position;
    return TimeError::NotLayout;
  }
  if (!inRange) {
    errorOffset_ = 0;
    return TimeError::BadCalendar;
  }
  const TimeError error =
      Finish(days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60, secondsInMinute,
             seconds);
  inTimeOfDay = false;
  return error;
}

TimeError LayoutTimes::Date(std::string_view text, std::size_t& position, std::int64_t& days) {
  errorOffset_ = 0;
  if (dateLength_ > 0 && text.size() >= dateLength_ &&
      std::memcmp(text.data(), dateText_, dateLength_) == 0 &&
      (text.size() == dateLength_ || !IsDigit(text[dateLength_]))) {
    position = dateLength_;
    days = dateDays_;
    return TimeError::None;
  }
  const char separator = layout_.dateSeparator;
  const auto part = [&](std::size_t least, std::size_t most, int& value) {
    return ReadDigits(text, position, least, most, value);
  };
  const auto sep = [&]() { return separator == 0 || ReadChar(text, position, separator); };
  int year = 0;
  int month = 0;
  int day = 0;
  bool read = false;
  position = 0;
  const auto monthPart = [&]() {
    return layout_.monthName ? ReadMonthName(text, position, month) : part(1, 2, month);
  };
  const auto yearPart = [&]() { return ReadYear(text, position, layout_.yearDigits, year); };
  switch (layout_.order) {
    case DateOrder::YearFirst:
      read = separator == 0
                 ? part(4, 4, year) && part(2, 2, month) && part(2, 2, day)
                 : part(4, 4, year) && sep() && part(1, 2, month) && sep() && part(1, 2, day);
      break;
    case DateOrder::DayFirst:
      read = part(1, 2, day) && sep() && monthPart() && sep() && yearPart();
      break;
    case DateOrder::MonthFirst:
      read = part(1, 2, month) && sep() && part(1, 2, day) && sep() && yearPart();
      break;
  }
  if (!read || (position < text.size() && IsDigit(text[position]))) {
    errorOffset_ = position;
    return TimeError::NotLayout;
  }
  const date::year_month_day date{date::year{year}, date::month{static_cast<unsigned>(month)},
                                  date::day{static_cast<unsigned>(day)}};
  if (!date.ok()) {
    errorOffset_ = 0;  // the date as a whole
    return TimeError::BadCalendar;
  }
  days = date::sys_days{date}.time_since_epoch().count();
  if (position <= sizeof dateText_) {
    std::memcpy(dateText_, text.data(), position);
    dateLength_ = position;
    dateDays_ = days;
  }
  return TimeError::None;
}

TimeError LayoutTimes::Fields(std::string_view text, double& seconds) {
  std::size_t position = 0;
  std::int64_t days = 0;
  const TimeError dateError = Date(text, position, days);
  if (dateError != TimeError::None) {
    return dateError;
  }
  int hour = 0;
  int minute = 0;
  double secondsInMinute = 0;
  if (position < text.size()) {
    if (text[position] != ' ' && text[position] != 'T') {
      errorOffset_ = position;
      return TimeError::NotLayout;
    }
    ++position;
    const std::size_t start = position;
    bool inRange = true;
    if (!ReadTimeOfDay(text, position, gluedTime_, hour, minute, secondsInMinute, inRange)) {
      errorOffset_ = position;
      return TimeError::NotLayout;
    }
    if (!inRange) {
      errorOffset_ = start;
      return TimeError::BadCalendar;
    }
  }
  return Finish(days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60,
                secondsInMinute, seconds);
}

TimeError LayoutTimes::Unix(std::string_view text, double& seconds) {
  std::size_t position = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    position = 1;
  }
  const std::size_t start = position;
  std::uint64_t count = 0;
  while (position < text.size() && IsDigit(text[position]) && position - start < 19) {
    count = count * 10 + static_cast<std::uint64_t>(text[position] - '0');
    ++position;
  }
  const std::int64_t perSecond = PowerOfTen(layout_.unitDigits);
  if (position == text.size() && position > start &&
      count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    // Whole minutes and the seconds within one, as the other layouts are
    // read, so that the same instant gives the same double.
    const auto signedCount = static_cast<std::int64_t>(count);
    const std::int64_t ticks = negative ? -signedCount : signedCount;
    const std::int64_t minute = FloorDivide(ticks, 60 * perSecond);
    const std::int64_t rest = ticks - minute * 60 * perSecond;
    stampSeconds_ = minute * 60;
    stampFraction_ = static_cast<double>(rest) / static_cast<double>(perSecond);
    seconds = static_cast<double>(stampSeconds_) + stampFraction_;
    return TimeError::None;
  }
  double value = 0;
  if (!ReadFiniteNumber(text, value)) {
    errorOffset_ = 0;
    return TimeError::NotUnix;
  }
  seconds = value / static_cast<double>(perSecond);
  // The double is all there is of such a time (an exponent, a fraction).
  const double whole = std::floor(seconds);
  stampSeconds_ = std::fabs(whole) < 1e15 ? static_cast<std::int64_t>(whole) : 0;
  stampFraction_ = seconds - whole;
  return TimeError::None;
}

// Splits off a final Z, or the text from the last sign on, and leaves local viewing the caller's
// text without it. On an error local is left alone.
TimeError LayoutTimes::WrittenOffset(std::string_view text, std::string_view& local,
                                     std::int64_t& offset) {
  offset = 0;
  if (!text.empty() && text.back() == 'Z') {
    local = text.substr(0, text.size() - 1);
    return TimeError::None;
  }
  const std::size_t sign = text.find_last_of("+-");
  if (sign == std::string_view::npos) {
    errorOffset_ = 0;
    return TimeError::NotFormat;
  }
  const std::string_view written = text.substr(sign);
  if (ReadUtcOffset(written, true, offset) == OffsetText::Read) {
    local = text.substr(0, sign);
    return TimeError::None;
  }
  // Digits after a sign at the end: an offset, of the wrong form or size.
  const bool offsetLike = written.size() > 1 && IsDigit(written[1]) &&
                          written.find_first_not_of("0123456789:", 1) == std::string_view::npos;
  // In "2024-03-01 10:00" the last sign belongs to the date and a space follows its digits, so
  // this counts as a mismatch with the format rather than a bad offset.
  errorOffset_ = offsetLike ? sign : 0;
  return offsetLike ? TimeError::BadOffset : TimeError::NotFormat;
}

TimeError LayoutTimes::Custom(std::string_view text, double& seconds) {
  using Nanoseconds = std::chrono::nanoseconds;
  std::string_view local = text;
  std::int64_t offset = 0;
  if (layout_.formatHasOffset) {
    const TimeError error = WrittenOffset(text, local, offset);
    if (error != TimeError::None) {
      return error;
    }
  }
  stream_.clear();
  stream_.str(std::string(local));
  date::local_time<Nanoseconds> when{};
  stream_ >> date::parse(layout_.formatHasOffset ? localFormat_ : layout_.format, when);
  const std::int64_t count = when.time_since_epoch().count();
  if (stream_.fail() || stream_.peek() != std::char_traits<char>::eof()) {
    errorOffset_ = 0;
    return TimeError::NotFormat;
  }
  constexpr std::int64_t kPerMinute = std::int64_t{60} * 1000000000;
  const std::int64_t minute = FloorDivide(count, kPerMinute);
  const double secondsInMinute = static_cast<double>(count - minute * kPerMinute) / 1000000000.0;
  if (layout_.formatHasOffset) {
    stampSeconds_ = minute * 60 - offset;
    stampFraction_ = secondsInMinute;
    seconds = static_cast<double>(stampSeconds_) + secondsInMinute;
    return TimeError::None;
  }
  return Finish(minute * 60, secondsInMinute, seconds);
}

TimeError LayoutTimes::Finish(std::int64_t local, double secondsInMinute, double& seconds) {
  std::int64_t utc = local;
  if (layout_.clock) {
    if (local >= validFrom_ && local < validTo_) {
      utc = local - offset_;
    } else {
      std::int64_t from = 0;
      std::int64_t to = 0;
      const LocalClock::Result result = layout_.clock->ToUtc(local, utc, from, to);
      if (result == LocalClock::Result::Nonexistent) {
        errorOffset_ = 0;
        errorLocal_ = local;
        return TimeError::Nonexistent;
      }
      if (result == LocalClock::Result::Unique) {
        validFrom_ = from;
        validTo_ = to;
        offset_ = local - utc;
      }
    }
  }
  stampSeconds_ = utc;
  stampFraction_ = secondsInMinute;
  seconds = static_cast<double>(utc) + secondsInMinute;
  return TimeError::None;
}

std::string LayoutTimes::Describe(TimeError error, std::string_view text,
                                  std::size_t& offset) const {
  offset = errorOffset_;
  const std::string quoted = QuoteInput(text);
  switch (error) {
    case TimeError::NotLayout:
      return quoted + " is not written as the file's first time is (" + layout_.Describe() +
             "); rows must all write their times alike, or pass " + MarkOption("time-format");
    case TimeError::BadCalendar:
      return quoted + " has no such date or time of day (" + layout_.Describe() + ")";
    case TimeError::NotUnix:
      return quoted + " is not a number (" + layout_.Describe() + ")";
    case TimeError::NotFormat:
      return quoted + " does not match " + MarkOption("time-format", QuoteInput(layout_.format)) +
             " (the date library's parse syntax)";
    case TimeError::BadOffset:
      return quoted +
             " ends in an offset from UTC that is not +HH:MM, -HH:MM, +HHMM or -HHMM "
             "within 14 hours (" +
             MarkOption("time-format", QuoteInput(layout_.format)) + ")";
    case TimeError::Nonexistent:
      return "the local time " + quoted + " does not exist in " + layout_.clock->Name() + ": " +
             layout_.clock->DescribeGap(errorLocal_) +
             "; give the offset the file's clock keeps with " + MarkOption("utc-offset") +
             ", or leave such rows out with " + MarkOption("skip-bad-rows");
    default:
      return quoted + " is not a time";
  }
}

}  // namespace tarnvex::replay
