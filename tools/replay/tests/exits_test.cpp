// tarnvex-replay's exits by time and its most orders open, read off small
// fixtures tick by tick and bar by bar: each expected price and time is
// worked out in the comments. The settings act on nothing (Settings("")):
// every move stays far inside a step, so only the exits under test close.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

using Json = nlohmann::json;

// A point is 0.01; the ask lies 2 points above the bid. The day turns
// between the third and the fourth tick.
constexpr const char* kTicks =
    "time,bid,ask\n"
    "2024-03-07T23:00:00Z,100.00,100.02\n"   // t0
    "2024-03-07T23:30:00Z,100.05,100.07\n"   // t1
    "2024-03-07T23:59:59Z,100.03,100.05\n"   // t2
    "2024-03-08T00:00:00Z,100.08,100.10\n"   // t3, the next day
    "2024-03-08T00:30:00Z,100.01,100.03\n"   // t4
    "2024-03-08T01:00:00Z,100.06,100.08\n"   // t5
    "2024-03-08T02:00:00Z,100.04,100.06\n";  // t6

// 1 a buy with its own close time after midnight, 2 a sell open beside it,
// 3 due while both are open, 4 due after both closed, 5 after the data.
constexpr const char* kOrders =
    "time,type,close_time\n"
    "2024-03-07T23:00:00Z,buy,2024-03-08T00:10:00Z\n"
    "2024-03-07T23:20:00Z,sell,\n"
    "2024-03-07T23:45:00Z,buy,\n"
    "2024-03-08T00:40:00Z,buy,\n"
    "2024-03-08T03:00:00Z,sell,\n";

// One order as the JSON lists it: opened and closed, or why not.
struct Expected {
  const char* openTime;  // nullptr: not opened, for notOpened
  const char* closeTime;
  double closePrice;
  const char* reason;
  double profit;
  const char* notOpened = "";
};

struct ExitCase {
  const char* name;
  const char* options;
  std::vector<Expected> orders;
  std::size_t maxOpenCount;  // the summary's not_opened_max_open
};

void ExpectOrders(const Json& run, const ExitCase& c) {
  const Json& orders = run["orders"];
  ASSERT_EQ(orders.size(), c.orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE("order " + std::to_string(i + 1));
    const Json& order = orders[i];
    const Expected& e = c.orders[i];
    if (e.openTime == nullptr) {
      EXPECT_FALSE(order["opened"].get<bool>());
      EXPECT_EQ(order["not_opened_reason"], e.notOpened);
      continue;
    }
    ASSERT_TRUE(order["opened"].get<bool>());
    EXPECT_FALSE(order.contains("not_opened_reason"));
    EXPECT_EQ(order["open_time"], e.openTime);
    EXPECT_EQ(order["close_time"], e.closeTime);
    EXPECT_NEAR(order["close_price"].get<double>(), e.closePrice, 1e-9);
    EXPECT_EQ(order["close_reason"], e.reason);
    EXPECT_NEAR(order["profit_points"].get<double>(), e.profit, 1e-7);
  }
  EXPECT_EQ(run["summary"]["not_opened_max_open"], c.maxOpenCount);
}

TEST(ReplayExits, TicksCloseAtTheFirstPriceAtOrAfterTheirTime) {
  const char* none = "no price at or after its time";
  const std::vector<ExitCase> cases = {
      // 1 opens at t0's ask 100.02; its close time 00:10 falls between t3
      // and t4, so it closes at t4's bid 100.01: -1. 2 opens at t1's bid
      // 100.05 and runs to the end, t6's ask 100.06: -1. 3, due 23:45,
      // opens at t2's ask 100.05 and ends at t6's bid 100.04: -1. 4, due
      // 00:40, opens at t5's ask 100.08 and ends at t6's bid 100.04: -4.
      {"close time alone",
       "",
       {{"2024-03-07T23:00:00.000Z", "2024-03-08T00:30:00.000Z", 100.01, "close time", -1},
        {"2024-03-07T23:30:00.000Z", "2024-03-08T02:00:00.000Z", 100.06, "end of data", -1},
        {"2024-03-07T23:59:59.000Z", "2024-03-08T02:00:00.000Z", 100.04, "end of data", -1},
        {"2024-03-08T01:00:00.000Z", "2024-03-08T02:00:00.000Z", 100.04, "end of data", -4},
        {nullptr, nullptr, 0, nullptr, 0, none}},
       0},
      // An hour each. 1's hour ends at 00:00, before its own close time:
      // t3 itself, bid 100.08, +6. 2 (t1, bid 100.05) to 00:30, t4's ask
      // 100.03: +2. 3 (t2, ask 100.05) to 00:59:59, t5's bid 100.06: +1. 4
      // (t5, ask 100.08) to 02:00, t6 itself: bid 100.04, -4, by the hold
      // at the last price, not by the end of the data.
      {"max hold",
       "--max-hold 1h",
       {{"2024-03-07T23:00:00.000Z", "2024-03-08T00:00:00.000Z", 100.08, "max hold", 6},
        {"2024-03-07T23:30:00.000Z", "2024-03-08T00:30:00.000Z", 100.03, "max hold", 2},
        {"2024-03-07T23:59:59.000Z", "2024-03-08T01:00:00.000Z", 100.06, "max hold", 1},
        {"2024-03-08T01:00:00.000Z", "2024-03-08T02:00:00.000Z", 100.04, "max hold", -4},
        {nullptr, nullptr, 0, nullptr, 0, none}},
       0},
      // The same, but 3 is due at t2 with 1 and 2 open: not opened.
      {"max open and hold",
       "--max-open 2 --max-hold 60m",
       {{"2024-03-07T23:00:00.000Z", "2024-03-08T00:00:00.000Z", 100.08, "max hold", 6},
        {"2024-03-07T23:30:00.000Z", "2024-03-08T00:30:00.000Z", 100.03, "max hold", 2},
        {nullptr, nullptr, 0, nullptr, 0, "max open"},
        {"2024-03-08T01:00:00.000Z", "2024-03-08T02:00:00.000Z", 100.04, "max hold", -4},
        {nullptr, nullptr, 0, nullptr, 0, none}},
       1},
      // One at a time: 2 is due at t1 while 1 is open, 3 at t2 too; 4
      // opens at t5, after 1 closed by its close time at t4.
      {"one at a time",
       "--max-open 1",
       {{"2024-03-07T23:00:00.000Z", "2024-03-08T00:30:00.000Z", 100.01, "close time", -1},
        {nullptr, nullptr, 0, nullptr, 0, "max open"},
        {nullptr, nullptr, 0, nullptr, 0, "max open"},
        {"2024-03-08T01:00:00.000Z", "2024-03-08T02:00:00.000Z", 100.04, "end of data", -4},
        {nullptr, nullptr, 0, nullptr, 0, none}},
       2},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", kTicks);
  dir.Write("orders.csv", kOrders);
  dir.Write("settings.toml", Settings(""));
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml -o orders.csv --json - ") + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectOrders(Json::parse(run.out)["runs"][0], c);
  }
}

TEST(ReplayExits, BarsCloseAtTheFirstPointOfTheFirstBarAtOrAfterTheirTime) {
  // Bars of bid prices, a spread of 2 points; played open, high, low,
  // close. An exit by time closes at the first point of its bar, the open.
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,spread\n"
            "2024-03-07T23:00:00Z,100.00,100.06,99.98,100.04,2\n"     // b0
            "2024-03-07T23:30:00Z,100.04,100.08,100.00,100.02,2\n"    // b1
            "2024-03-08T00:00:00Z,100.02,100.05,99.97,100.03,2\n"     // b2, the next day
            "2024-03-08T00:30:00Z,100.03,100.09,100.01,100.07,2\n"    // b3
            "2024-03-08T01:00:00Z,100.07,100.07,100.00,100.01,2\n");  // b4
  dir.Write("orders.csv",
            "time,type,close_time\n"
            "2024-03-07T23:00:00Z,buy,2024-03-07T23:30:00Z\n"
            "2024-03-07T23:10:00Z,sell,\n"
            "2024-03-07T23:40:00Z,buy,\n"
            "2024-03-08T00:30:00Z,sell,\n");
  dir.Write("settings.toml", Settings(""));
  // One order at a time, each held an hour at most. 1 opens at b0's
  // open, ask 100.02, and closes by its own time at b1's open, bid
  // 100.04: +2. 2, due 23:10, opens at b1 too (1 closed at that bar's
  // first point, before 2 was due there) at the bid 100.04; its hour ends
  // at 00:30, past midnight: b3's open, ask 100.05, -1. 3 is due at b2
  // while 2 is open. 4 opens at b3 (2 closed at its first point) at the
  // bid 100.03; its hour ends after the data: b4's last point, the close
  // 100.01, ask 100.03: 0.
  const ExitCase c = {
      "bars",
      "",
      {{"2024-03-07T23:00:00.000Z", "2024-03-07T23:30:00.000Z", 100.04, "close time", 2},
       {"2024-03-07T23:30:00.000Z", "2024-03-08T00:30:00.000Z", 100.05, "max hold", -1},
       {nullptr, nullptr, 0, nullptr, 0, "max open"},
       {"2024-03-08T00:30:00.000Z", "2024-03-08T01:00:00.000Z", 100.03, "end of data", 0}},
      1};
  // The pessimistic path shows a buy and a sell the bar in different
  // orders: one unit holds both, each side seeing its own points (the
  // exits by time fall on the opens, which every path starts with).
  for (const char* path : {"ohlc", "pessimistic"}) {
    SCOPED_TRACE(path);
    const Outcome run = dir.Replay(
        std::string("bars.csv -s settings.toml -o orders.csv --max-hold 1h --max-open 1 --json - "
                    "--path ") +
        path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectOrders(Json::parse(run.out)["runs"][0], c);
  }
}

// Orders every 20 minutes over the sample, buys and sells in turn.
std::string SampleOrders() {
  std::string orders = "time,type\n";
  for (int day = 7; day <= 11; ++day) {
    for (int minute = 0; minute < 24 * 60; minute += 20) {
      char line[64];
      std::snprintf(line, sizeof line, "2024-03-%02dT%02d:%02d:00Z,%s\n", day, minute / 60,
                    minute % 60, (minute / 20) % 2 == 0 ? "buy" : "sell");
      orders += line;
    }
  }
  return orders;
}

TEST(ReplayExits, AMostOrdersOpenGivesTheSameResultsOnAnyNumberOfThreads) {
  // The count spans every order of the replay: however many threads, the
  // results are those of one unit, on ticks and on every path of bars.
  ScratchDir dir;
  dir.Write("orders.csv", SampleOrders());
  const std::string sample = REPLAY_SAMPLE_DIR;
  for (const std::string& prices : {sample + "/ticks.csv", sample + "/bars-1m.csv --path all"}) {
    SCOPED_TRACE(prices);
    std::string base = prices;
    base += " -s " + sample;
    base += "/step.toml -o orders.csv --max-open 3 --max-hold 4h --json ";
    const Outcome one = dir.Replay(base + "- --jobs 1");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (const char* jobs : {"2", "7", "16"}) {
      const Outcome many = dir.Replay(base + "- --jobs " + jobs);
      ASSERT_EQ(many.exitCode, 0) << many.err;
      EXPECT_EQ(many.out, one.out) << jobs << " threads";
    }
    const Json json = Json::parse(one.out);
    for (const Json& run : json["runs"]) {
      EXPECT_GT(run["summary"]["not_opened_max_open"].get<int>(), 0) << run["path"];
      EXPECT_GT(run["summary"]["orders"].get<int>(), 40) << run["path"];
    }
  }
}

TEST(ReplayExits, OneUnitForBothSidesPlaysAsTheSidesApart) {
  // A most orders open that never binds leaves every order as it was:
  // the one unit that feeds a path's buys and sells their own points
  // gives what a unit per side gives.
  ScratchDir dir;
  dir.Write("orders.csv", SampleOrders());
  const std::string sample = REPLAY_SAMPLE_DIR;
  const std::string base =
      sample + "/bars-1m.csv --path all -s " + sample + "/step.toml -o orders.csv --json - ";
  const Outcome apart = dir.Replay(base);
  const Outcome together = dir.Replay(base + "--max-open 100000");
  ASSERT_EQ(apart.exitCode, 0) << apart.err;
  ASSERT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(together.out, apart.out);
}

TEST(ReplayExits, TheTextSaysWhyAnOrderDidNotOpen) {
  ScratchDir dir;
  dir.Write("ticks.csv", kTicks);
  dir.Write("orders.csv", kOrders);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml -o orders.csv --max-open 1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Order 2: sell, from 2024-03-07 23:20:00.000\n  not opened: max open\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Order 5: sell, from 2024-03-08 03:00:00.000\n  not opened: no price at "
                         "or after its time\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("; 3 never opened (2 for max open)\n"), std::string::npos) << run.out;
}

struct BadCase {
  const char* name;
  const char* orders;  // the orders file
  const char* options;
  int exitCode;
  const char* message;  // after "tarnvex-replay: "
};

TEST(ReplayExits, BadExitsAreRefusedByName) {
  const std::vector<BadCase> cases = {
      {"a close time before the order's",
       "time,type,close_time\n2024-03-07T23:00:00Z,buy,\n2024-03-07T23:30:00Z,sell,"
       "2024-03-07T23:29:59Z\n",
       "", 1,
       "orders.csv:3:27: the close time '2024-03-07T23:29:59Z' is before the order's time "
       "'2024-03-07T23:30:00Z'"},
      {"a close time that is no time", "time,type,close_time\n2024-03-07T23:00:00Z,buy,soon\n", "",
       1, "orders.csv:2:"},
      {"a hold without a unit", "time,type\n2024-03-07T23:00:00Z,buy\n", "--max-hold 90", 2,
       "--max-hold '90': give a whole number above 0 and s, m, h, d or w (seconds, minutes, "
       "hours, days, weeks), e.g. 90m, 4h, 2d (see --help)"},
      {"a hold of nothing", "time,type\n2024-03-07T23:00:00Z,buy\n", "--max-hold 0h", 2,
       "--max-hold '0h': give"},
      {"a hold in parts of an hour", "time,type\n2024-03-07T23:00:00Z,buy\n", "--max-hold 1.5h", 2,
       "--max-hold '1.5h': give"},
      {"no order may open", "time,type\n2024-03-07T23:00:00Z,buy\n", "--max-open 0", 2,
       "--max-open 0: the most orders open at once is 1 or more (see --help)"},
      {"an empty most", "time,type\n2024-03-07T23:00:00Z,buy\n", "--max-open ''", 2,
       "--max-open '': the most orders open at once is 1 or more (see --help)"},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("orders.csv", c.orders);
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml -o orders.csv ") + c.options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(std::string("tarnvex-replay: ") + c.message, 0), 0u) << run.err;
  }
}

TEST(ReplayExits, ASweepAndAWalkForwardTakeThem) {
  // They are options of every replay: a sweep's combinations all close by
  // the hold (and leave out what the most open leaves out).
  ScratchDir dir;
  dir.Write("ticks.csv", kTicks);
  dir.Write("orders.csv", kOrders);
  dir.Write("settings.toml", Settings(""));
  const Outcome sweep = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --max-open 2 --max-hold 1h "
      "--sweep StepPoints=20,30 --json -");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const Json rows = Json::parse(sweep.out)["rows"];
  ASSERT_EQ(rows.size(), 2u);
  for (const Json& row : rows) {
    // 6 + 2 - 4, as the tick by tick reading above.
    EXPECT_NEAR(row["results"][0]["total_points"].get<double>(), 4, 1e-7) << row;
    EXPECT_EQ(row["results"][0]["orders"], 3) << row;
  }
}

}  // namespace
}  // namespace replay_test
