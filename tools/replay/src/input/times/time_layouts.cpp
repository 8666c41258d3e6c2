#include "input/times/time_layouts.h"

#include <date/date.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "util/text.h"

namespace tarnvex::replay {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseNumber(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Reads at least `least` and at most `most` digits at position.
bool ReadDigits(std::string_view text, std::size_t& position, std::size_t least, std::size_t most,
                int& value) {
  std::size_t count = 0;
  value = 0;
  while (count < most && position < text.size() && IsDigit(text[position])) {
    value = value * 10 + (text[position] - '0');
    ++position;
    ++count;
  }
  return count >= least;
}

bool ReadChar(std::string_view text, std::size_t& position, char c) {
  if (position < text.size() && text[position] == c) {
    ++position;
    return true;
  }
  return false;
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t by) {
  std::int64_t quotient = value / by;
  if (value % by != 0 && (value < 0) != (by < 0)) {
    --quotient;
  }
  return quotient;
}

std::int64_t PowerOfTen(int digits) {
  std::int64_t power = 1;
  for (int i = 0; i < digits; ++i) {
    power *= 10;
  }
  return power;
}

// How a date is written, read off one text: the order of its parts, their
// separator and, for a day/month order the text leaves open, its first
// two numbers.
struct DateShape {
  bool found = false;
  DateOrder order = DateOrder::YearFirst;
  char separator = '-';
  bool open = false;  // day and month could stand either way
  int first = 0;
  int second = 0;
  std::size_t end = 0;
};

DateShape ShapeOf(std::string_view text) {
  DateShape shape;
  std::size_t position = 0;
  int value = 0;
  ReadDigits(text, position, 0, 8, value);
  const std::size_t leading = position;
  if (leading == 4 && position < text.size() &&
      (text[position] == '-' || text[position] == '.' || text[position] == '/')) {
    const char separator = text[position++];
    int month = 0;
    int day = 0;
    if (ReadDigits(text, position, 1, 2, month) && ReadChar(text, position, separator) &&
        ReadDigits(text, position, 1, 2, day)) {
      shape = DateShape{true, DateOrder::YearFirst, separator, false, 0, 0, position};
    }
  } else if (leading == 8 && (position == text.size() || text[position] == ' ')) {
    shape = DateShape{true, DateOrder::YearFirst, 0, false, 0, 0, position};
  } else if ((leading == 1 || leading == 2) && position < text.size() &&
             (text[position] == '.' || text[position] == '/' || text[position] == '-')) {
    const char separator = text[position++];
    const int first = value;
    int second = 0;
    int year = 0;
    if (ReadDigits(text, position, 1, 2, second) && ReadChar(text, position, separator) &&
        ReadDigits(text, position, 4, 4, year)) {
      // Dots are written day first; slashes and dashes either way.
      shape = DateShape{true,    DateOrder::DayFirst, separator, separator != '.', first, second,
                        position};
    }
  }
  if (shape.found && shape.end < text.size() && IsDigit(text[shape.end])) {
    shape.found = false;
  }
  return shape;
}

// A time of day from position on: H:MM, H:MM:SS or H:MM:SS.fff, or glued
// (HHMM, HHMMSS, HHMMSSfff...). The seconds come back as the double of
// their text, so that every layout gives the same double as ISO 8601.
bool ReadTimeOfDay(std::string_view text, std::size_t& position, bool glued, int& hour, int& minute,
                   double& seconds, bool& inRange) {
  seconds = 0;
  inRange = true;
  if (glued) {
    if (!ReadDigits(text, position, 2, 2, hour) || !ReadDigits(text, position, 2, 2, minute)) {
      return false;
    }
    if (position < text.size()) {
      const std::size_t start = position;
      int whole = 0;
      if (!ReadDigits(text, position, 2, 2, whole)) {
        return false;
      }
      char buffer[40];
      std::size_t length = 0;
      buffer[length++] = text[start];
      buffer[length++] = text[start + 1];
      if (position < text.size()) {
        buffer[length++] = '.';
        while (position < text.size() && IsDigit(text[position]) && length < sizeof buffer) {
          buffer[length++] = text[position++];
        }
      }
      if (position != text.size() || !ParseNumber(std::string_view(buffer, length), seconds)) {
        return false;
      }
    }
  } else {
    if (!ReadDigits(text, position, 1, 2, hour) || !ReadChar(text, position, ':') ||
        !ReadDigits(text, position, 2, 2, minute)) {
      return false;
    }
    if (ReadChar(text, position, ':')) {
      const std::size_t start = position;
      int whole = 0;
      if (!ReadDigits(text, position, 2, 2, whole)) {
        return false;
      }
      if (ReadChar(text, position, '.')) {
        const std::size_t digits = position;
        while (position < text.size() && IsDigit(text[position])) {
          ++position;
        }
        if (position == digits) {
          return false;
        }
      }
      if (!ParseNumber(text.substr(start, position - start), seconds)) {
        return false;
      }
    }
  }
  inRange = hour <= 23 && minute <= 59 && seconds < 60;
  return position == text.size();
}

std::string DatePattern(DateOrder order, char separator) {
  const std::string s(1, separator);
  switch (order) {
    case DateOrder::YearFirst:
      return separator == 0 ? "YYYYMMDD" : "YYYY" + s + "MM" + s + "DD";
    case DateOrder::DayFirst:
      return "DD" + s + "MM" + s + "YYYY";
    case DateOrder::MonthFirst:
      return "MM" + s + "DD" + s + "YYYY";
  }
  return {};
}

// The parse format a day/month order would need, for the refusal that asks
// for one: the date part in the given order, and the time part as written.
std::string SuggestedFormat(const DateShape& shape, bool dayFirst, std::string_view text,
                            std::string_view timeOfDay) {
  const std::string s(1, shape.separator);
  std::string format = dayFirst ? "%d" + s + "%m" + s + "%Y" : "%m" + s + "%d" + s + "%Y";
  std::string_view rest = timeOfDay.empty() ? text.substr(shape.end) : timeOfDay;
  if (!timeOfDay.empty() || (!rest.empty() && (rest[0] == ' ' || rest[0] == 'T'))) {
    if (timeOfDay.empty()) {
      format += rest[0];
      rest.remove_prefix(1);
    } else {
      format += ' ';
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ':'));
    format += colons >= 2 ? "%H:%M:%S" : "%H:%M";
  }
  return format;
}

}  // namespace

std::string TimeLayout::Describe() const {
  switch (kind) {
    case TimeKind::Standard:
      return "ISO 8601 or Unix seconds";
    case TimeKind::Unix: {
      const char* unit = unitDigits == 3   ? "milliseconds"
                         : unitDigits == 6 ? "microseconds"
                                           : "nanoseconds";
      return std::string("Unix ") + unit + (unitGiven ? " (--time-unit)" : " (by their size)");
    }
    case TimeKind::Fields: {
      const std::string date = DatePattern(order, dateSeparator);
      std::string text;
      if (joined) {
        text = date + " and HH:MM[:SS[.fff]] in two columns";
      } else if (dateSeparator == 0) {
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
      return "--time-format " + QuoteInput(format) + (joined ? " on the two columns joined" : "");
  }
  return {};
}

std::string TimeLayout::Zone() const {
  if (formatHasOffset) {
    return "the offset written in each time (%z)";
  }
  if (!clock) {
    return "UTC";
  }
  return clock->Name() + " (" + clock->Option() + "), converted to UTC";
}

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

bool DetectTimeLayout(const std::vector<TimeSample>& samples, const TimeOptions& options,
                      TimeLayout& layout, TimeRefusal& refusal) {
  layout = TimeLayout{};
  layout.clock = options.clock;
  const TimeSample& first = samples.front();
  layout.joined = !first.timeOfDay.empty();
  const std::string text(first.time);
  const auto refuse = [&refusal](std::string message, std::size_t sample = 0,
                                 bool inTimeOfDay = false, std::size_t offset = 0) {
    refusal = TimeRefusal{std::move(message), sample, inTimeOfDay, offset};
    return false;
  };
  // The first row must read in the layout found.
  const auto check = [&]() {
    LayoutTimes times(layout);
    double seconds = 0;
    bool inTimeOfDay = false;
    const TimeError error =
        layout.joined ? times.ParseJoined(first.time, first.timeOfDay, seconds, inTimeOfDay)
                      : times.Parse(first.time, seconds);
    if (error == TimeError::None || error == TimeError::Nonexistent) {
      return true;
    }
    std::size_t offset = 0;
    std::string message = times.Describe(error, inTimeOfDay ? first.timeOfDay : first.time, offset);
    return refuse(std::move(message), 0, inTimeOfDay, offset);
  };
  if (!options.format.empty()) {
    layout.kind = TimeKind::Custom;
    layout.format = options.format;
    layout.formatHasOffset = options.format.find("%z") != std::string::npos ||
                             options.format.find("%Ez") != std::string::npos ||
                             options.format.find("%Oz") != std::string::npos;
    if (layout.formatHasOffset && layout.clock) {
      return refuse("--time-format " + QuoteInput(options.format) +
                    " reads the offset written in each time (%z); " + layout.clock->Option() +
                    " does not apply");
    }
    return check();
  }
  double value = 0;
  if (!layout.joined && ParseNumber(text, value)) {
    std::size_t digits = 0;
    for (const char c : text) {
      if (c == '.' || c == 'e' || c == 'E') {
        break;
      }
      digits += IsDigit(c) ? std::size_t{1} : std::size_t{0};
    }
    if (!options.unit.empty()) {
      layout.unitGiven = true;
      layout.unitDigits = options.unit == "ms"   ? 3
                          : options.unit == "us" ? 6
                          : options.unit == "ns" ? 9
                                                 : 0;
    } else if (digits <= 10) {
      layout.unitDigits = 0;
    } else if (digits <= 13) {
      layout.unitDigits = 3;
    } else if (digits <= 16) {
      layout.unitDigits = 6;
    } else if (digits <= 19) {
      layout.unitDigits = 9;
    } else {
      return refuse("the time " + QuoteInput(text) + " has " + std::to_string(digits) +
                    " digits, more than Unix nanoseconds have; pass --time-unit or --time-format");
    }
    if (layout.clock) {
      return refuse("the time " + QuoteInput(text) +
                    " is a Unix time, which counts from 1970 in UTC: " + layout.clock->Option() +
                    " does not apply to it");
    }
    layout.kind = layout.unitDigits == 0 ? TimeKind::Standard : TimeKind::Unix;
    return true;
  }
  if (!options.unit.empty()) {
    return refuse("--time-unit applies to Unix times; the time " + QuoteInput(text) +
                  " is not a number");
  }
  const bool iso = text.size() >= 19 && text[4] == '-' && (text[10] == 'T' || text[10] == ' ') &&
                   text[13] == ':' && text[16] == ':';
  if (iso && !layout.clock && !layout.joined) {
    return true;  // the standard layout, read as ever
  }
  if (iso && text.back() == 'Z') {
    return refuse("the time " + QuoteInput(text) + " ends in Z, which says it is UTC; " +
                      layout.clock->Option() + " does not apply to it",
                  0, false, text.size() - 1);
  }
  const DateShape shape = ShapeOf(text);
  if (!shape.found) {
    if (!layout.joined && !layout.clock && text.size() >= 5 && text[4] == '-') {
      return true;  // a malformed ISO 8601 time: the standard messages say what is wrong
    }
    return refuse(QuoteInput(text) +
                  " is not a time of a layout the tool reads: ISO 8601 (2024-03-01T09:30:00Z), "
                  "Unix seconds, milliseconds, microseconds or nanoseconds, YYYYMMDD HHMMSS[fff], "
                  "YYYY.MM.DD HH:MM[:SS], DD.MM.YYYY HH:MM:SS.fff, a date alone, or a date and "
                  "a time of day in two columns; pass --time-format with the layout in the date "
                  "library's parse syntax, such as '%d-%b-%Y %H:%M'");
  }
  layout.kind = TimeKind::Fields;
  layout.order = shape.order;
  layout.dateSeparator = shape.separator;
  if (shape.open) {
    // Only a number above 12 settles which one is the day.
    std::size_t dayFirst = 0;
    std::size_t monthFirst = 0;
    std::string dayText;
    std::string monthText;
    for (const TimeSample& sample : samples) {
      const DateShape other = ShapeOf(sample.time);
      if (!other.found || !other.open || other.separator != shape.separator) {
        continue;
      }
      if (other.first > 12 && dayFirst == 0) {
        dayFirst = sample.line;
        dayText = std::string(sample.time.substr(0, other.end));
      }
      if (other.second > 12 && monthFirst == 0) {
        monthFirst = sample.line;
        monthText = std::string(sample.time.substr(0, other.end));
      }
    }
    const std::string date = text.substr(0, shape.end);
    if (dayFirst != 0 && monthFirst != 0) {
      return refuse("the dates disagree on the order of day and month: line " +
                    std::to_string(dayFirst) + " has " + QuoteInput(dayText) +
                    " (day first), line " + std::to_string(monthFirst) + " " +
                    QuoteInput(monthText) + " (month first); pass --time-format");
    }
    if (dayFirst == 0 && monthFirst == 0) {
      return refuse(
          "the date " + QuoteInput(date) +
          " could be day/month or month/day, and the first rows "
          "do not tell (no number above 12 before the year); the tool does not guess: "
          "pass --time-format " +
          QuoteInput(SuggestedFormat(shape, true, text, first.timeOfDay)) + " (day first) or " +
          QuoteInput(SuggestedFormat(shape, false, text, first.timeOfDay)) + " (month first)");
    }
    layout.order = dayFirst != 0 ? DateOrder::DayFirst : DateOrder::MonthFirst;
    layout.orderEvidence =
        dayFirst != 0 ? "day first: line " + std::to_string(dayFirst) + " has " + dayText
                      : "month first: line " + std::to_string(monthFirst) + " has " + monthText;
  }
  return check();
}

LayoutTimes::LayoutTimes(TimeLayout layout) : layout_(std::move(layout)) {}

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
  if (!ReadTimeOfDay(timeOfDay, position, false, hour, minute, secondsInMinute, inRange)) {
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
  switch (layout_.order) {
    case DateOrder::YearFirst:
      read = separator == 0
                 ? part(4, 4, year) && part(2, 2, month) && part(2, 2, day)
                 : part(4, 4, year) && sep() && part(1, 2, month) && sep() && part(1, 2, day);
      break;
    case DateOrder::DayFirst:
      read = part(1, 2, day) && sep() && part(1, 2, month) && sep() && part(4, 4, year);
      break;
    case DateOrder::MonthFirst:
      read = part(1, 2, month) && sep() && part(1, 2, day) && sep() && part(4, 4, year);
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
    if (!ReadTimeOfDay(text, position, layout_.dateSeparator == 0, hour, minute, secondsInMinute,
                       inRange)) {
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
    seconds = static_cast<double>(minute * 60) +
              static_cast<double>(rest) / static_cast<double>(perSecond);
    return TimeError::None;
  }
  double value = 0;
  if (!ParseNumber(text, value)) {
    errorOffset_ = 0;
    return TimeError::NotUnix;
  }
  seconds = value / static_cast<double>(perSecond);
  return TimeError::None;
}

TimeError LayoutTimes::Custom(std::string_view text, double& seconds) {
  using Nanoseconds = std::chrono::nanoseconds;
  stream_.clear();
  stream_.str(std::string(text));
  std::int64_t count = 0;
  if (layout_.formatHasOffset) {
    date::sys_time<Nanoseconds> when{};
    stream_ >> date::parse(layout_.format, when);
    count = when.time_since_epoch().count();
  } else {
    date::local_time<Nanoseconds> when{};
    stream_ >> date::parse(layout_.format, when);
    count = when.time_since_epoch().count();
  }
  if (stream_.fail() || stream_.peek() != std::char_traits<char>::eof()) {
    errorOffset_ = 0;
    return TimeError::NotFormat;
  }
  constexpr std::int64_t kPerMinute = std::int64_t{60} * 1000000000;
  const std::int64_t minute = FloorDivide(count, kPerMinute);
  const double secondsInMinute = static_cast<double>(count - minute * kPerMinute) / 1000000000.0;
  if (layout_.formatHasOffset) {
    seconds = static_cast<double>(minute * 60) + secondsInMinute;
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
             "); rows must all write their times alike, or pass --time-format";
    case TimeError::BadCalendar:
      return quoted + " has no such date or time of day (" + layout_.Describe() + ")";
    case TimeError::NotUnix:
      return quoted + " is not a number (" + layout_.Describe() + ")";
    case TimeError::NotFormat:
      return quoted + " does not match --time-format " + QuoteInput(layout_.format) +
             " (the date library's parse syntax)";
    case TimeError::Nonexistent:
      return "the local time " + quoted + " does not exist in " + layout_.clock->Name() + ": " +
             layout_.clock->DescribeGap(errorLocal_) +
             "; give the offset the file's clock keeps with --utc-offset, or leave such rows "
             "out with --skip-bad-rows";
    default:
      return quoted + " is not a time";
  }
}

}  // namespace tarnvex::replay
