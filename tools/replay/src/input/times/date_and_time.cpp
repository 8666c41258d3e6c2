// A date written with digits in a known order, alone, with a time of day,
// or with a time of day in a column of its own. A day/month order the
// first row leaves open is settled by a later row with a number above 12,
// never guessed.
#include <tarnvex/replay/errors.h>

#include <algorithm>

#include "input/times/date_text.h"
#include "input/times/time_detection.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// The parse format a day/month order would need, for the refusal that asks
// for one: the date part in the given order, and the time part as written.
std::string SuggestedFormat(const DateShape& shape, bool dayFirst, std::string_view text,
                            std::string_view timeOfDay) {
  const std::string s(1, shape.separator);
  const std::string year = shape.yearDigits == 2 ? "%y" : "%Y";
  std::string format = dayFirst ? "%d" + s + "%m" + s + year : "%m" + s + "%d" + s + year;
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

// The order of day and month of a date that could stand either way; false
// when the rows do not settle it.
bool SettleDayAndMonth(TimeDetection& detection, const DateShape& shape) {
  const TimeSample& first = detection.First();
  const std::string text(first.time);
  TimeLayout& layout = detection.layout;
  // Only a number above 12 settles which one is the day.
  std::size_t dayFirst = 0;
  std::size_t monthFirst = 0;
  std::string dayText;
  std::string monthText;
  for (const TimeSample& sample : detection.samples) {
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
    return detection.Refuse(
        "the dates disagree on the order of day and month: line " + std::to_string(dayFirst) +
        " has " + QuoteInput(dayText) + " (day first), line " + std::to_string(monthFirst) + " " +
        QuoteInput(monthText) + " (month first); pass " + MarkOption("time-format"));
  }
  if (dayFirst == 0 && monthFirst == 0) {
    return detection.Refuse(
        "the date " + QuoteInput(date) +
        " could be day/month or month/day, and the first rows "
        "do not tell (no number above 12 before the year); the tool does not guess: pass " +
        MarkOption("time-format", QuoteInput(SuggestedFormat(shape, true, text, first.timeOfDay))) +
        " (day first) or " + QuoteInput(SuggestedFormat(shape, false, text, first.timeOfDay)) +
        " (month first)");
  }
  layout.order = dayFirst != 0 ? DateOrder::DayFirst : DateOrder::MonthFirst;
  layout.orderEvidence =
      dayFirst != 0 ? "day first: line " + std::to_string(dayFirst) + " has " + dayText
                    : "month first: line " + std::to_string(monthFirst) + " has " + monthText;
  return true;
}

}  // namespace

std::optional<bool> DateAndTimeOfDay(TimeDetection& detection) {
  TimeLayout& layout = detection.layout;
  const std::string text(detection.First().time);
  const DateShape shape = ShapeOf(text);
  if (!shape.found) {
    if (!layout.joined && !layout.clock && text.size() >= 5 && text[4] == '-') {
      return true;  // a malformed ISO 8601 time: the standard messages say what is wrong
    }
    return detection.Refuse(
        QuoteInput(text) +
        " is not a time of a layout the tool reads: ISO 8601 (2024-03-01T09:30:00Z), "
        "Unix seconds, milliseconds, microseconds or nanoseconds, YYYYMMDD HHMMSS[fff], "
        "YYYY.MM.DD HH:MM[:SS], DD.MM.YYYY HH:MM:SS.fff, a date alone, or a date and "
        "a time of day in two columns; pass " +
        MarkOption("time-format") +
        " with the layout in the date library's parse syntax, such as '%d-%b-%Y %H:%M'");
  }
  layout.kind = TimeKind::Fields;
  layout.order = shape.order;
  layout.dateSeparator = shape.separator;
  layout.monthName = shape.monthName;
  layout.yearDigits = shape.yearDigits;
  // 20130101 22:00:00.295: digits for the date, colons in the time.
  layout.colonsAfterDigits = shape.separator == 0 && text.find(':', shape.end) != std::string::npos;
  if (shape.open && !SettleDayAndMonth(detection, shape)) {
    return false;
  }
  return detection.CheckFirst();
}

}  // namespace tarnvex::replay
