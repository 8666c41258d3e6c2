// The figures a trader reads, worked out by hand for a few sets of closed
// orders, edge cases beside the ordinary one.
#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarnvex::replay {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Figure = std::optional<double>;

struct Closed {
  double open;
  double close;
  double profit;
  CloseReason reason;
  bool opened = true;
};

std::vector<OrderResult> Orders(const std::vector<Closed>& closed) {
  std::vector<OrderResult> orders;
  for (const Closed& c : closed) {
    OrderResult order;
    order.opened = c.opened;
    if (c.opened) {
      order.openTime = c.open;
      order.closeTime = c.close;
      order.profit = c.profit;
      order.reason = c.reason;
    }
    orders.push_back(order);
  }
  return orders;
}

std::string Show(const Figure& figure) {
  if (!figure) {
    return "unset";
  }
  std::ostringstream text;
  text.precision(17);
  text << *figure;
  return text.str();
}

// Both unset, both the same infinity, or both within 1e-9.
bool Same(const Figure& got, const Figure& want) {
  if (!got || !want) {
    return !got && !want;
  }
  if (std::isinf(*want)) {
    return *got == *want;
  }
  return std::fabs(*got - *want) <= 1e-9;
}

struct Expected {
  std::size_t orders, wins, losses, flat;
  double total, grossProfit, grossLoss;
  Figure winRate, profitFactor, expectancy, averageWin, averageLoss, largestWin, largestLoss;
  double drawdown;
  Figure drawdownStart, drawdownEnd;
  std::size_t longestLosingRun;
  Figure recoveryFactor, exposure, longestInTrade;
  // Orders and totals by stop loss, take profit, StealthMode's close,
  // SafeMode's close, end of data.
  std::vector<std::pair<std::size_t, double>> byReason;
};

struct Case {
  const char* name;
  std::vector<Closed> orders;
  TimeSpan span;
  Expected want;
};

constexpr auto SL = CloseReason::StopLoss;
constexpr auto TP = CloseReason::TakeProfit;
constexpr auto Stealth = CloseReason::StealthClose;
constexpr auto End = CloseReason::EndOfData;

TEST(Statistics, HandWorkedOrders) {
  const std::vector<Case> cases = {
      // By closing time: #2 -10 (200), #1 +30 (250), #3 -20 (350), #4 -5
      // (380), #5 +25 (600), #6 0 (800); the sums -10, 20, 0, -5, 20, 20.
      // The deepest fall is from 20 at 250 to -5 at 380; the first fall
      // (10, from the start at the first opening) is shallower. Three losses
      // follow each other by number, but only two by closing time. Open:
      // 0-250 (the first two overlap), 300-350, 360-380, 400-600, 700-800:
      // 620 of 1000 seconds.
      {"mixed",
       {{0, 250, 30, TP},
        {50, 200, -10, SL},
        {300, 350, -20, SL},
        {360, 380, -5, Stealth},
        {400, 600, 25, TP},
        {700, 800, 0, End}},
       {0, 1000},
       {6,         2,
        3,         1,
        20,        55,
        35,        2.0 / 6,
        55.0 / 35, 20.0 / 6,
        27.5,      -35.0 / 3,
        30,        -20,
        25,        250,
        380,       2,
        0.8,       0.62,
        250,       {{2, -30}, {2, 55}, {1, -5}, {0, 0}, {1, 0}}}},
      // No loss: the profit factor and the recovery factor are infinite.
      {"no loss",
       {{0, 10, 10, TP}, {20, 30, 5, TP}, {40, 50, 0, End}},
       {0, 100},
       {3,  2,  0,  1, 15, 15, 0, 2.0 / 3, kInf, 5,  7.5,
        {}, 10, {}, 0, {}, {}, 0, kInf,    0.3,  10, {{0, 0}, {2, 15}, {0, 0}, {0, 0}, {1, 0}}}},
      // No win: the curve falls from the start (the first opening, 0) to -4
      // at 10, then on to -10 at 30.
      {"no win",
       {{0, 10, -4, SL}, {5, 30, -6, SL}},
       {0, 60},
       {2,  0,  2,  0,  -10, 0,  10, 0,  0,   -5, {},
        -5, {}, -6, 10, 0,   30, 2,  -1, 0.5, 25, {{2, -10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
      {"one order",
       {{100, 400, 12.5, TP}},
       {100, 400},
       {1,    1,
        0,    0,
        12.5, 12.5,
        0,    1,
        kInf, 12.5,
        12.5, {},
        12.5, {},
        0,    {},
        {},   0,
        kInf, 1,
        300,  {{0, 0}, {1, 12.5}, {0, 0}, {0, 0}, {0, 0}}}},
      // An order that never opened counts for nothing.
      {"no orders",
       {{0, 0, 0, CloseReason::None, false}},
       {0, 100},
       {0,  0,  0,  0, 0,  0,  0, {}, {}, {}, {},
        {}, {}, {}, 0, {}, {}, 0, {}, 0,  {}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
      // Within Epsilon of 0 is even: nothing won, nothing lost, no ratio.
      {"all even",
       {{0, 10, 0.5e-8, End}, {0, 10, -0.5e-8, End}},
       {0, 10},
       {2,  0,  0,  2, 0,  0,  0, 0,  {}, 0,  {},
        {}, {}, {}, 0, {}, {}, 0, {}, 1,  10, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 0}}}},
      // Exactly Epsilon is apart: a win, a loss, and a fall of Epsilon.
      {"exactly Epsilon",
       {{0, 10, 1e-8, TP}, {0, 20, -1e-8, SL}},
       {0, 20},
       {2,    1,
        1,    0,
        0,    1e-8,
        1e-8, 0.5,
        1,    0,
        1e-8, -1e-8,
        1e-8, -1e-8,
        1e-8, 10,
        20,   1,
        0,    1,
        20,   {{1, -1e-8}, {1, 1e-8}, {0, 0}, {0, 0}, {0, 0}}}},
      // A single price: no time to be exposed in.
      {"one price",
       {{5, 5, 1, End}},
       {5, 5},
       {1,  1, 0,  0, 1,  1,  0, 1,    kInf, 1, 1,
        {}, 1, {}, 0, {}, {}, 0, kInf, {},   0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<OrderResult> orders = Orders(c.orders);
    const Statistics s = ComputeStatistics(orders, c.span);
    const Expected& w = c.want;
    EXPECT_EQ(s.orders, w.orders);
    EXPECT_EQ(s.wins, w.wins);
    EXPECT_EQ(s.losses, w.losses);
    EXPECT_EQ(s.flat, w.flat);
    EXPECT_NEAR(s.total, w.total, 1e-12);
    EXPECT_NEAR(s.grossProfit, w.grossProfit, 1e-12);
    EXPECT_NEAR(s.grossLoss, w.grossLoss, 1e-12);
    const auto figure = [](const char* name, const Figure& got, const Figure& want) {
      EXPECT_TRUE(Same(got, want)) << name << ": " << Show(got) << ", expected " << Show(want);
    };
    figure("win rate", s.winRate, w.winRate);
    figure("profit factor", s.profitFactor, w.profitFactor);
    figure("expectancy", s.expectancy, w.expectancy);
    figure("average win", s.averageWin, w.averageWin);
    figure("average loss", s.averageLoss, w.averageLoss);
    figure("largest win", s.largestWin, w.largestWin);
    figure("largest loss", s.largestLoss, w.largestLoss);
    figure("drawdown", s.maxDrawdown.points, w.drawdown);
    figure("drawdown start", s.maxDrawdown.start, w.drawdownStart);
    figure("drawdown end", s.maxDrawdown.end, w.drawdownEnd);
    EXPECT_EQ(s.longestLosingRun, w.longestLosingRun);
    figure("recovery factor", s.recoveryFactor, w.recoveryFactor);
    figure("exposure", s.exposure, w.exposure);
    figure("longest in trade", s.longestInTrade, w.longestInTrade);
    // The rows of the table's order; the exits by time close none of these
    // orders, and the table lists the others in the order worked out.
    ASSERT_EQ(s.byReason.size(), std::size(kCloseReasons));
    std::size_t k = 0;
    for (std::size_t r = 0; r < s.byReason.size(); ++r) {
      const ReasonRow& row = s.byReason[r];
      SCOPED_TRACE(CloseReasonName(row.reason));
      EXPECT_EQ(row.reason, kCloseReasons[r]);
      if (row.reason == CloseReason::CloseTime || row.reason == CloseReason::MaxHold) {
        EXPECT_EQ(row.orders, 0U);
        EXPECT_FALSE(ShownReason(row));
        continue;
      }
      ASSERT_LT(k, w.byReason.size());
      const auto& [count, total] = w.byReason[k++];
      EXPECT_EQ(row.orders, count);
      EXPECT_NEAR(row.total, total, 1e-12);
      figure("average by reason", row.average,
             count == 0 ? Figure() : Figure(total / static_cast<double>(count)));
    }
    EXPECT_EQ(k, w.byReason.size());
  }
}

// SQN = sqrt(n) x mean / sample deviation (n - 1) of the opened orders'
// profits, each worked by hand.
TEST(Statistics, SqnOfTheOpenedOrders) {
  struct SqnCase {
    const char* name;
    std::vector<Closed> orders;
    Figure sqn;
  };
  const std::vector<SqnCase> cases = {
      {"no order", {}, {}},
      {"one order: no deviation to divide by", {{0, 10, 5, TP}}, {}},
      // Mean 0, deviations +-1: sqrt(2) x 0 / 1.
      {"a win and a loss of one", {{0, 10, 1, TP}, {0, 10, -1, SL}}, 0.0},
      // 3, 5, 7: mean 5, squares 4 + 0 + 4 over 2 = 4, deviation 2:
      // sqrt(3) x 5 / 2. The population's (8 / 3) would give 5.303.
      {"three orders", {{0, 1, 3, TP}, {1, 2, 5, TP}, {2, 3, 7, TP}}, std::sqrt(3.0) * 5 / 2},
      // An order that never opened is not counted: as the three above.
      {"one not opened",
       {{0, 1, 3, TP}, {0, 0, 0, TP, false}, {1, 2, 5, TP}, {2, 3, 7, TP}},
       std::sqrt(3.0) * 5 / 2},
      // -2, -4: mean -3, squares 1 + 1 over 1, deviation sqrt(2):
      // sqrt(2) x -3 / sqrt(2).
      {"two losses", {{0, 1, -2, SL}, {1, 2, -4, SL}}, -3.0},
      // Profits that do not differ (within Epsilon) have no ratio.
      {"the same profit twice", {{0, 1, 4, TP}, {1, 2, 4, TP}}, {}},
      {"profits closer than Epsilon", {{0, 1, 4, TP}, {1, 2, 4 + 1e-9, TP}}, {}},
  };
  for (const SqnCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Statistics s = ComputeStatistics(Orders(c.orders), TimeSpan{0, 10});
    EXPECT_TRUE(Same(s.sqn, c.sqn)) << Show(s.sqn) << ", expected " << Show(c.sqn);
  }
}

TEST(Statistics, NoPricesMeansNoExposure) {
  const std::vector<OrderResult> none;
  EXPECT_FALSE(ComputeStatistics(none, TimeSpan{}).exposure.has_value());
}

// The curve follows the closing times; orders closing together follow
// their numbers.
TEST(Statistics, EquityCurveRunsInClosingOrder) {
  const std::vector<OrderResult> orders = Orders({{0, 300, 4, TP},
                                                  {10, 100, -6, SL},
                                                  {0, 0, 0, CloseReason::None, false},
                                                  {20, 300, 1, TP},
                                                  {30, 200, 3, TP}});
  const std::vector<EquityPoint> curve = EquityCurve(orders);
  struct Row {
    double time;
    std::size_t order;
    double cumulative, drawdown;
  };
  const std::vector<Row> expected = {
      {100, 1, -6, 6}, {200, 4, -3, 3}, {300, 0, 1, 0}, {300, 3, 2, 0}};
  ASSERT_EQ(curve.size(), expected.size());
  for (std::size_t i = 0; i < curve.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_EQ(curve[i].time, expected[i].time);
    EXPECT_EQ(curve[i].order, expected[i].order);
    EXPECT_EQ(curve[i].profit, orders[expected[i].order].profit);
    EXPECT_NEAR(curve[i].cumulative, expected[i].cumulative, 1e-12);
    EXPECT_NEAR(curve[i].drawdown, expected[i].drawdown, 1e-12);
  }
}

struct PeriodCase {
  Period period;
  // The first second of each period, its orders, wins, total and drawdown.
  std::vector<PeriodRow> rows;
};

// Friday 2024-03-01 (twice, the second a millisecond before midnight),
// Saturday 03-02 at midnight, Monday 03-04, Monday 04-01. The week of
// 03-01 starts on Monday 02-26, in February.
TEST(Statistics, BreakdownByDayWeekAndMonth) {
  const double friday = 1709251200;
  const std::vector<OrderResult> orders = Orders({{friday, friday + 36000, 10, TP},
                                                  {friday, friday + 86399.999, -4, SL},
                                                  {friday, 1709337600, -3, SL},
                                                  {1709337600, 1709510400 + 32400, 5, TP},
                                                  {1709510400, 1711929600, -1, SL}});
  const std::vector<PeriodCase> cases = {
      {Period::Day,
       {{1709251200, 2, 1, 6, 4},
        {1709337600, 1, 0, -3, 3},
        {1709510400, 1, 1, 5, 0},
        {1711929600, 1, 0, -1, 1}}},
      {Period::Week,
       {{1708905600, 3, 1, 3, 7}, {1709510400, 1, 1, 5, 0}, {1711929600, 1, 0, -1, 1}}},
      {Period::Month, {{1709251200, 4, 2, 8, 7}, {1711929600, 1, 0, -1, 1}}},
  };
  const std::vector<EquityPoint> curve = EquityCurve(orders);
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(PeriodName(c.period));
    const std::vector<PeriodRow> rows = Breakdown(curve, c.period);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("period " + std::to_string(i));
      EXPECT_EQ(rows[i].start, c.rows[i].start);
      EXPECT_EQ(rows[i].orders, c.rows[i].orders);
      EXPECT_EQ(rows[i].wins, c.rows[i].wins);
      EXPECT_NEAR(rows[i].total, c.rows[i].total, 1e-12);
      EXPECT_NEAR(rows[i].drawdown, c.rows[i].drawdown, 1e-12);
    }
  }
}

// Before 1970 the periods still start where the calendar says:
// Wednesday 1969-12-31 23:00 is in the week from Monday 12-29 and in
// December.
TEST(Statistics, PeriodsBefore1970) {
  const std::vector<OrderResult> orders = Orders({{-7200, -3600, 1, TP}});
  const std::vector<EquityPoint> curve = EquityCurve(orders);
  EXPECT_EQ(Breakdown(curve, Period::Day).front().start, -86400);
  EXPECT_EQ(Breakdown(curve, Period::Week).front().start, -3 * 86400);
  EXPECT_EQ(Breakdown(curve, Period::Month).front().start, -31 * 86400);
}

}  // namespace
}  // namespace tarnvex::replay
