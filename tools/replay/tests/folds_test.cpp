// The folds of a walk-forward, worked out on calendars of days by hand.
#include "analysis/folds.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace tarnvex::replay {
namespace {

// Days since 1970-01-01.
constexpr std::int64_t kJan31 = 19753;  // 2024-01-31
// 33 days after kJan31: 29 days reach 29 February and 4 more reach 4 March.
constexpr std::int64_t kMar4 = 19786;   // 2024-03-04, a Monday

// Both ends are included: EveryDay(kMar4, kMar4 + 4) holds five days, 4 to 8 March. If last lies
// more than a day before first, the negative count turns into a huge size for reserve.
PriceCalendar EveryDay(std::int64_t first, std::int64_t last) {
  PriceCalendar calendar;
  calendar.days.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t day = first; day <= last; ++day) {
    calendar.days.push_back(day);
  }
  calendar.rows = calendar.days.size();
  return calendar;
}

// A fold as the days of its boundaries, and which of its windows hold no
// price.
struct Days {
  // The order matters, since AsDays and the expected rows fill these by position. A To day is the
  // first day after its window: a test on 5 March alone runs from kMar4 + 1 to kMar4 + 2.
  std::int64_t trainFrom, trainTo, testFrom, testTo;
  // The defaults let an expected row of four days mean that both windows hold prices.
  bool trainingEmpty = false;
  bool testEmpty = false;
  // Compares the flags as well as the days, so a fold with the right boundaries but a wrong mark
  // still fails.
  bool operator==(const Days&) const = default;
};

// Brings planned folds into the form of the expected rows. The division drops what is left of a
// day, so a boundary some hours after midnight would look the same as midnight here.
std::vector<Days> AsDays(const std::vector<PlannedFold>& folds) {
  std::vector<Days> days;
  days.reserve(folds.size());
  for (const PlannedFold& planned : folds) {
    const Fold& f = planned.fold;
    days.push_back(Days{
        static_cast<std::int64_t>(f.trainFrom / 86400),
        static_cast<std::int64_t>(f.trainTo / 86400), static_cast<std::int64_t>(f.testFrom / 86400),
        static_cast<std::int64_t>(f.testTo / 86400), planned.trainingEmpty, planned.testEmpty});
  }
  return days;
}

// The request and the anchored flag go to the parser, the calendar to the planner. With anchored
// set, each expected fold trains from the first day of the calendar.
struct FoldCase {
  const char* name;
  const char* request;
  bool anchored;
  PriceCalendar calendar;
  std::vector<Days> expected;
};

TEST(WalkForwardFolds, WindowsOnTheCalendar) {
  // From 2024-01-31 a month ends on the 29th of February (the 31st does
  // not exist), two months on the 31st of March: each boundary is counted
  // from the first day, not from the one before (which would give the
  // 29th of March).
  const std::int64_t feb29 = kJan31 + 29;
  const std::int64_t mar31 = feb29 + 31;
  const std::int64_t apr30 = mar31 + 30;
  const std::int64_t may31 = apr30 + 31;
  PriceCalendar gap = EveryDay(kMar4, kMar4 + 4);
  gap.days.erase(gap.days.begin() + 2);  // no prices on 2024-03-06
  // Leaves 4, 5, 7, 8 and 9 March. With a step of two days the second fold trains on 6 March, the
  // missing day, and tests on the 7th.
  PriceCalendar early = EveryDay(kMar4, kMar4 + 5);
  early.days.erase(early.days.begin() + 2);
  // Ticks from Thursday to the Monday after: no prices on Saturday and
  // Sunday.
  PriceCalendar weekend = EveryDay(kMar4 + 3, kMar4 + 7);
  // The end of the erased range is excluded, so indexes 2 and 3 go and Monday stays. The calendar
  // still spans five days, which gives four folds of 1d:1d although three days have prices.
  weekend.days.erase(weekend.days.begin() + 2, weekend.days.begin() + 4);
  // A fold is planned while its test window ends no later than the day after the last price. With
  // 2w:1w on 21 days the first fold ends at kMar4 + 21, just inside; the next would start a week
  // later and end at kMar4 + 28. Without a third part in the request, the folds move on by the
  // length of the test.
  const std::vector<FoldCase> cases = {
      {"calendar months",
       "1m:1m",
       false,
       EveryDay(kJan31, may31),
       {{kJan31, feb29, feb29, mar31}, {feb29, mar31, mar31, apr30}, {mar31, apr30, apr30, may31}}},
      {"weeks; a second fold would end after the data",
       "2w:1w",
       false,
       EveryDay(kMar4, kMar4 + 20),
       {{kMar4, kMar4 + 14, kMar4 + 14, kMar4 + 21}}},
      {"anchored",
       "1w:1w",
       true,
       EveryDay(kMar4, kMar4 + 20),
       {{kMar4, kMar4 + 7, kMar4 + 7, kMar4 + 14}, {kMar4, kMar4 + 14, kMar4 + 14, kMar4 + 21}}},
      {"a step longer than the test leaves days out",
       "1d:1d:2d",
       false,
       EveryDay(kMar4, kMar4 + 5),
       {{kMar4, kMar4 + 1, kMar4 + 1, kMar4 + 2},
        {kMar4 + 2, kMar4 + 3, kMar4 + 3, kMar4 + 4},
        {kMar4 + 4, kMar4 + 5, kMar4 + 5, kMar4 + 6}}},
      {"a last test window that ends at the midnight after the last price",
       "3d:2d",
       false,
       EveryDay(kMar4, kMar4 + 4),
       {{kMar4, kMar4 + 3, kMar4 + 3, kMar4 + 5}}},
      // Windows without prices are kept, marked, to be skipped.
      {"a test window with no prices",
       "1d:1d",
       false,
       gap,
       {{kMar4, kMar4 + 1, kMar4 + 1, kMar4 + 2},
        {kMar4 + 1, kMar4 + 2, kMar4 + 2, kMar4 + 3, false, true},
        {kMar4 + 2, kMar4 + 3, kMar4 + 3, kMar4 + 4, true, false},
        {kMar4 + 3, kMar4 + 4, kMar4 + 4, kMar4 + 5}}},
      {"a training window with no prices",
       "1d:1d:2d",
       false,
       early,
       {{kMar4, kMar4 + 1, kMar4 + 1, kMar4 + 2},
        {kMar4 + 2, kMar4 + 3, kMar4 + 3, kMar4 + 4, true, false},
        {kMar4 + 4, kMar4 + 5, kMar4 + 5, kMar4 + 6}}},
      {"daily windows over a weekend",
       "1d:1d",
       false,
       weekend,
       {{kMar4 + 3, kMar4 + 4, kMar4 + 4, kMar4 + 5},
        {kMar4 + 4, kMar4 + 5, kMar4 + 5, kMar4 + 6, false, true},
        {kMar4 + 5, kMar4 + 6, kMar4 + 6, kMar4 + 7, true, true},
        {kMar4 + 6, kMar4 + 7, kMar4 + 7, kMar4 + 8, true, false}}},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing whole vectors also checks how many folds there are and their order.
    EXPECT_EQ(AsDays(PlanFolds(ParseWalkForward(c.request, c.anchored), c.calendar)), c.expected);
  }
}

struct BadFold {
  const char* name;
  const char* request;
  PriceCalendar calendar;
  const char* expected;
};

TEST(WalkForwardFolds, BadRequestsAreNamed) {
  // Prices every other day: every daily test window is empty.
  PriceCalendar everyOther;
  everyOther.days = {kMar4, kMar4 + 2, kMar4 + 4};
  everyOther.rows = 3;
  const std::vector<BadFold> cases = {
      {"windows longer than the file", "3d:3d", EveryDay(kMar4, kMar4 + 4),
       "walk-forward '3d:3d': a fold takes 6 days from 2024-03-04, more than the price file's 5 "
       "days (2024-03-04 to 2024-03-08)"},
      {"no fold with prices in both windows", "1d:1d:2d", everyOther,
       "walk-forward '1d:1d:2d': no fold has prices in both its training and its test window "
       "(2 folds from 2024-03-04 to 2024-03-08)"},
      {"overlapping test windows", "2d:2d:1d", EveryDay(kMar4, kMar4 + 30),
       "walk-forward '2d:2d:1d': the step 1d is shorter than the test window 2d: the test "
       "windows would overlap and count orders twice"},
      {"no prices", "1d:1d", PriceCalendar{},
       "walk-forward '1d:1d': the price file holds no prices"},
  };
  for (const BadFold& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PlanFolds(ParseWalkForward(c.request, false), c.calendar);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
}

TEST(WalkForwardFolds, DurationsAreRead) {
  const WalkForwardRequest request = ParseWalkForward("6m:2w:3d", false);
  EXPECT_EQ(request.train.months, 6);
  EXPECT_EQ(request.train.days, 0);
  EXPECT_EQ(request.test.days, 14);
  EXPECT_EQ(request.step.days, 3);
  EXPECT_EQ(ParseWalkForward("90d:30d", false).step.days, 30);  // the step is the test
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"90d", "walk-forward '90d': expected TRAIN:TEST or TRAIN:TEST:STEP, e.g. 90d:30d"},
      {"1d:1d:1d:1d",
       "walk-forward '1d:1d:1d:1d': expected TRAIN:TEST or TRAIN:TEST:STEP, e.g. 90d:30d"},
      {"90x:30d",
       "walk-forward '90x:30d': '90x' is not a duration: a whole number and d (days), w "
       "(weeks) or m (months), e.g. 90d"},
      {"1.5d:1d",
       "walk-forward '1.5d:1d': '1.5d' is not a duration: a whole number and d (days), w "
       "(weeks) or m (months), e.g. 90d"},
      {"d:1d",
       "walk-forward 'd:1d': 'd' is not a duration: a whole number and d (days), w (weeks) or "
       "m (months), e.g. 90d"},
      {"0d:1d", "walk-forward '0d:1d': '0d': give 1 to 100000"},
      {"1d:100001m", "walk-forward '1d:100001m': '100001m': give 1 to 100000"},
  };
  for (const auto& [text, expected] : bad) {
    SCOPED_TRACE(text);
    try {
      ParseWalkForward(text, false);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), expected);
    }
  }
}

}  // namespace
}  // namespace tarnvex::replay
