#include "analysis/folds.h"

#include <date/date.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;
// More folds than this is a mistake in the request, not an analysis.
constexpr std::size_t kMostFolds = 10000;
// The longest duration, in its unit: far beyond the 136 years of the
// 32-bit clock.
constexpr int kMostUnits = 100000;

std::string Days(std::int64_t days) {
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

Duration ParseDuration(const std::string& part, const std::string& request) {
  const auto bad = [&](const std::string& problem) {
    return UsageError(UsageError::Mark("walk-forward") + " " + QuoteInput(request) + ": " +
                      problem);
  };
  if (part.size() < 2) {
    throw bad(QuoteInput(part) +
              " is not a duration: a whole number and d (days), w (weeks) or m (months), e.g. "
              "90d");
  }
  int count = 0;
  const char* end = part.data() + part.size() - 1;
  const auto result = std::from_chars(part.data(), end, count);
  const char unit = part.back();
  if (result.ec != std::errc() || result.ptr != end ||
      (unit != 'd' && unit != 'w' && unit != 'm')) {
    throw bad(QuoteInput(part) +
              " is not a duration: a whole number and d (days), w (weeks) or m (months), e.g. "
              "90d");
  }
  if (count < 1 || count > kMostUnits) {
    throw bad(QuoteInput(part) + ": give 1 to " + std::to_string(kMostUnits));
  }
  Duration duration;
  duration.text = part;
  if (unit == 'm') {
    duration.months = count;
  } else {
    duration.days = unit == 'w' ? 7 * count : count;
  }
  return duration;
}

// The first day moved by months of the calendar, then by days.
std::int64_t Boundary(std::int64_t first, std::int64_t months, std::int64_t days) {
  // Adding months leaves the day of the month alone, so 31 January plus one month is the invalid
  // 31 February until it is pulled back to the month's last day. The days come after that: 31
  // January 2023 plus one month and 7 days is 28 February, then 7 March.
  date::year_month_day ymd{date::sys_days{date::days{first}}};
  ymd += date::months{months};
  if (!ymd.ok()) {
    ymd = ymd.year() / ymd.month() / date::last;
  }
  return date::sys_days{ymd}.time_since_epoch().count() + days;
}

}  // namespace

WalkForwardRequest ParseWalkForward(const std::string& text, bool anchored) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) {
      break;
    }
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) {
    throw UsageError(UsageError::Mark("walk-forward") + " " + QuoteInput(text) +
                     ": expected TRAIN:TEST or TRAIN:TEST:STEP, e.g. 90d:30d");
  }
  WalkForwardRequest request;
  request.text = text;
  request.anchored = anchored;
  request.train = ParseDuration(parts[0], text);
  request.test = ParseDuration(parts[1], text);
  request.step = parts.size() == 3 ? ParseDuration(parts[2], text) : request.test;
  return request;
}

std::vector<PlannedFold> PlanFolds(const WalkForwardRequest& request,
                                   const PriceCalendar& calendar) {
  const auto bad = [&](const std::string& problem) {
    return UsageError(UsageError::Mark("walk-forward") + " " + QuoteInput(request.text) + ": " +
                      problem);
  };
  if (calendar.days.empty()) {
    throw bad("the price file holds no prices");
  }
  const std::int64_t first = calendar.days.front();
  const std::int64_t end = calendar.days.back() + 1;  // the midnight after the last price
  // Fold i's training window, its test window's start and end.
  const auto windows = [&](std::int64_t i) {
    const std::int64_t months = i * request.step.months;
    const std::int64_t shift = i * request.step.days;
    return std::array<std::int64_t, 4>{
        request.anchored ? first : Boundary(first, months, shift),
        Boundary(first, months + request.train.months, shift + request.train.days),
        Boundary(first, months + request.train.months, shift + request.train.days),
        Boundary(first, months + request.train.months + request.test.months,
                 shift + request.train.days + request.test.days)};
  };
  if (windows(1)[2] < windows(0)[3]) {
    throw bad("the step " + request.step.text + " is shorter than the test window " +
              request.test.text + ": the test windows would overlap and count orders twice");
  }
  std::vector<std::array<std::int64_t, 4>> days;  // train from and to, test from and to
  for (std::int64_t i = 0;; ++i) {
    const auto [trainFrom, trainTo, testFrom, testTo] = windows(i);
    if (testTo > end) {
      if (i == 0) {
        throw bad("a fold takes " + Days(testTo - first) + " from " + DayText(first) +
                  ", more than the price file's " + Days(end - first) + " (" + DayText(first) +
                  " to " + DayText(end - 1) + ")");
      }
      break;
    }
    days.push_back({trainFrom, trainTo, testFrom, testTo});
    if (days.size() > kMostFolds) {
      throw bad("more than " + std::to_string(kMostFolds) + " folds");
    }
  }
  const auto holds = [&](std::int64_t from, std::int64_t to) {
    const auto at = std::lower_bound(calendar.days.begin(), calendar.days.end(), from);
    return at != calendar.days.end() && *at < to;
  };
  std::vector<PlannedFold> folds;
  bool anyFull = false;
  for (const auto& [trainFrom, trainTo, testFrom, testTo] : days) {
    PlannedFold fold{
        Fold{static_cast<double>(trainFrom) * kDay, static_cast<double>(trainTo) * kDay,
             static_cast<double>(testFrom) * kDay, static_cast<double>(testTo) * kDay},
        !holds(trainFrom, trainTo), !holds(testFrom, testTo)};
    anyFull = anyFull || (!fold.trainingEmpty && !fold.testEmpty);
    folds.push_back(fold);
  }
  if (!anyFull) {
    throw bad("no fold has prices in both its training and its test window (" +
              std::to_string(folds.size()) + (folds.size() == 1 ? " fold" : " folds") + " from " +
              DayText(first) + " to " + DayText(end - 1) + ")");
  }
  return folds;
}
}  // namespace tarnvex::replay
