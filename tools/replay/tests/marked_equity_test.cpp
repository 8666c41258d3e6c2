// The equity marked to market, read off small fixtures price by price, by
// hand. Every fixture has two orders open at once; with threads enough the
// two play in separate units, whose equities must add up price by price.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

struct Want {
  double points;
  const char* start;
  const char* end;
};

// Runs the replay with 1, 2 and 8 groups of orders and checks the figures.
void ExpectMarked(const ScratchDir& dir, const std::string& arguments, const Want& mtm,
                  double closed) {
  for (const char* jobs : {"1", "4", "16"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome run = dir.Replay(arguments + " --point-value 10 --json out.json --jobs " + jobs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = nlohmann::json::parse(ReadText(dir.Path("out.json")));
    const auto& s = json["runs"][0]["statistics"];
    EXPECT_NEAR(s["max_drawdown_mtm_points"].get<double>(), mtm.points, 1e-9);
    EXPECT_NEAR(s["max_drawdown_mtm_money"].get<double>(), mtm.points * 10, 1e-7);
    EXPECT_EQ(s["max_drawdown_mtm_start"], mtm.start);
    EXPECT_EQ(s["max_drawdown_mtm_end"], mtm.end);
    // The closed orders' figure stays as it was.
    EXPECT_NEAR(s["max_drawdown_points"].get<double>(), closed, 1e-9);
  }
}

// Points of 0.01, a spread of 2; no order reaches a level (the ladder's
// first step is 20). A buys at 23:00 at the ask 100.02, B at 00:30 at 99.98;
// both are valued at the bid and close with the data.
//   23:00  bid 100.00  A -2            equity  -2  (the peak 0 from 23:00)
//   23:30  bid 100.10  A +8               +8  peak
//   00:30  bid  99.96  A -6, B -2         -8  down 16
//   01:00  bid  99.90  A -12, B -8       -20  down 28: the largest
//   01:30  bid 100.05  A +3, B +7        +10  peak
//   02:00  bid 100.01  A -1, B +3         +2  down 8
// The closed orders: A -1 then B +3 at 02:00, a fall of 1 from the peak 0.
TEST(ReplayMarkedEquity, TicksAcrossADayTwoOrdersOpenAtOnce) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T23:00:00Z,100.00,100.02\n"
            "2024-03-01T23:30:00Z,100.10,100.12\n"
            "2024-03-02T00:30:00Z,99.96,99.98\n"
            "2024-03-02T01:00:00Z,99.90,99.92\n"
            "2024-03-02T01:30:00Z,100.05,100.07\n"
            "2024-03-02T02:00:00Z,100.01,100.03\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T23:00:00Z,buy\n2024-03-02T00:30:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectMarked(dir, "ticks.csv -s settings.toml -o orders.csv",
               {28, "2024-03-01T23:30:00.000Z", "2024-03-02T01:00:00.000Z"}, 1);
}

// Between a peak and the deepest fall the equity changes nothing in the
// fold, and a price there may be left unsummed; the peak reached again
// from there, at the very equity folded last, still restarts the fall.
// One buy at 10:00, at the ask 100.02, points of 0.01:
//   10:00 -2    10:01 +10 peak    10:02 0 down 10    10:03 +10 peak
//   10:04 +5 (within the peak and the fall)    10:05 +10 peak again
//   10:06 -5 down 15 from 10:05, the largest
// It closes with the data at -5.
TEST(ReplayMarkedEquity, ThePeakReachedAgainAfterPricesBelowIt) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T10:00:00Z,100.00,100.02\n"
            "2024-03-01T10:01:00Z,100.12,100.14\n"
            "2024-03-01T10:02:00Z,100.02,100.04\n"
            "2024-03-01T10:03:00Z,100.12,100.14\n"
            "2024-03-01T10:04:00Z,100.07,100.09\n"
            "2024-03-01T10:05:00Z,100.12,100.14\n"
            "2024-03-01T10:06:00Z,99.97,99.99\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T10:00:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectMarked(dir, "ticks.csv -s settings.toml -o orders.csv",
               {15, "2024-03-01T10:05:00.000Z", "2024-03-01T10:06:00.000Z"}, 5);
}

// Chunks of prices whose sum stays between the peak and the deepest fall
// are left unsummed when the orders play in several units: the figures
// must be those of every price. One second a row, points of 0.01, spread
// 2; A buys at row 0 and B at row 1, both at the ask 100.02:
//   row 1            bid 100.00   -2 each    equity  -4
//   rows 2-9999      bid 100.10   +8 each    +16  the peak (row 2)
//   rows 10000-19999 bid  99.90  -12 each    -24  down 40
//   rows 20000-59999 bid 100.00 and 99.95 in turn: -4 and -14, not deeper
//   rows 60000-69999 bid  99.85  -17 each    -34  down 50, the largest
//   row 70000        bid 100.00   -2 each: both close with the data, -4.
TEST(ReplayMarkedEquity, ChunksBetweenThePeakAndTheFall) {
  ScratchDir dir;
  std::string ticks = "time,bid,ask\n";
  const auto row = [&](int r, const char* bid, const char* ask) {
    ticks += std::to_string(1709251200 + r) + "," + bid + "," + ask + "\n";
  };
  for (int r = 0; r <= 70000; ++r) {
    if (r < 2 || r == 70000) {
      row(r, "100.00", "100.02");
    } else if (r < 10000) {
      row(r, "100.10", "100.12");
    } else if (r < 20000) {
      row(r, "99.90", "99.92");
    } else if (r < 60000) {
      row(r, r % 2 == 0 ? "100.00" : "99.95", r % 2 == 0 ? "100.02" : "99.97");
    } else {
      row(r, "99.85", "99.87");
    }
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv", "time,type\n1709251200,buy\n1709251201,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectMarked(dir, "ticks.csv -s settings.toml -o orders.csv",
               {50, "2024-03-01T00:00:02.000Z", "2024-03-01T16:40:00.000Z"}, 4);
}

// A sell's value is taken at the ask, and the commission is counted from
// the open. Points of 0.01, spread 2, a commission of 1: A buys at 100.02,
// B sells at 99.98 (bid), each worth its profit less 1.
//   23:00  100.00/100.02  A -3            equity  -3
//   23:30  100.10/100.12  A +7               +7  peak
//   00:30  99.98/100.00   A -5, B -3         -8  down 15
//   01:00  100.08/100.10  A +5, B -13        -8
//   01:30  99.80/99.82    A -23, B +15       -8
//   02:00  99.90/99.92    A -13, B +5        -8
// (A hedged pair moves with the spread only.) The closed orders at 02:00:
// A -13 (down 13 from 0), then B +5.
TEST(ReplayMarkedEquity, ASellAtTheAskAndTheCommissionFromTheOpen) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T23:00:00Z,100.00,100.02\n"
            "2024-03-01T23:30:00Z,100.10,100.12\n"
            "2024-03-02T00:30:00Z,99.98,100.00\n"
            "2024-03-02T01:00:00Z,100.08,100.10\n"
            "2024-03-02T01:30:00Z,99.80,99.82\n"
            "2024-03-02T02:00:00Z,99.90,99.92\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T23:00:00Z,buy\n2024-03-02T00:30:00Z,sell\n");
  dir.Write("settings.toml", Settings("MaxLossPoints = 40\nStopLossPoints = 40"));
  ExpectMarked(dir, "ticks.csv -s settings.toml -o orders.csv --commission 1",
               {15, "2024-03-01T23:30:00.000Z", "2024-03-02T00:30:00.000Z"}, 13);
}

// On bars every point of the path counts, at its bar's time (ohlc, spread
// 2, points of 0.01). A buys at the first bar's open (ask 100.02), B at the
// second's (ask 100.07):
//   23:59  100.00 100.10  99.95 100.05   A -2 +8 -7 +3
//   00:00  100.05 100.08  99.90  99.95   A +3 +6 -12 -7, B -2 +1 -17 -12
//   00:01  100.00 100.15  99.98 100.10   A -2 +13 -4 +8, B -7 +8 -9 +3
// The equity: -2 +8 -7 +3 | +1 +7 -29 -19 | -9 +21 -13 +11. The largest
// fall, 37, runs from the peak 8 (23:59) to -29 (00:00). The closed
// orders: A +8 and B +3 at the end, never below 0.
TEST(ReplayMarkedEquity, BarsAtEveryPointOfThePath) {
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,spread\n"
            "1709337540,100.00,100.10,99.95,100.05,2\n"
            "1709337600,100.05,100.08,99.90,99.95,2\n"
            "1709337660,100.00,100.15,99.98,100.10,2\n");
  dir.Write("orders.csv", "time,type\n1709337540,buy\n1709337600,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectMarked(dir, "bars.csv -s settings.toml -o orders.csv --path ohlc",
               {37, "2024-03-01T23:59:00.000Z", "2024-03-02T00:00:00.000Z"}, 0);
}

// A price that moves a unit's equity by more than 2^31 points at once is
// noted in two parts: the sums on one unit and on two are the same. Two
// sells at the bid 100.00 (points of 0.01), then the ask jumps to
// 100000000.02: each is down (100000000.02 - 100.00) / 0.01 =
// 9,999,990,002 points, together 19,999,980,004 below the peak of 0.
TEST(ReplayMarkedEquity, AJumpBeyondTheNoteOfOnePrice) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T10:00:00Z,100.00,100.02\n"
            "2024-03-01T10:00:01Z,100.00,100.02\n"
            "2024-03-01T10:00:02Z,100000000.00,100000000.02\n"
            "2024-03-01T10:00:03Z,100.00,100.02\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T10:00:00Z,sell\n2024-03-01T10:00:01Z,sell\n");
  dir.Write("settings.toml", Settings(""));
  std::vector<std::string> figures;
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome run = dir.Replay(
        "ticks.csv -s settings.toml -o orders.csv --json out.json --equity curve.csv --jobs " +
        std::string(jobs));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = nlohmann::json::parse(ReadText(dir.Path("out.json")));
    const auto& s = json["runs"][0]["statistics"];
    EXPECT_NEAR(s["max_drawdown_mtm_points"].get<double>(), 19999980004, 1e-3);
    figures.push_back(s.dump() + ReadText(dir.Path("curve.csv")));
  }
  EXPECT_EQ(figures[0], figures[1]);
}

// The sampled curve of --equity, read off a fixture by hand.
struct WantRow {
  const char* time;
  const char* order;   // "" on a sample's row
  const char* kind;    // "" on an order's row
  double equity, low;  // points, on a sample's row
};

// The rows of --equity at 1 and 16 jobs, money at 10 a point.
void ExpectCurve(const ScratchDir& dir, const std::string& arguments,
                 const std::vector<WantRow>& want) {
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome run =
        dir.Replay(arguments + " --point-value 10 --equity curve.csv --jobs " + jobs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string csv = ReadText(dir.Path("curve.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "path,time,order,profit_points,cumulative_points,drawdown_points,profit_money,"
              "cumulative_money,drawdown_money,kind,mtm_points,mtm_low_points,mtm_money,"
              "mtm_low_money");
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), want.size()) << csv;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE(r);
      const WantRow& w = want[r];
      ASSERT_EQ(rows[r].size(), 14u);
      EXPECT_EQ(rows[r][1], w.time);
      EXPECT_EQ(rows[r][2], w.order);
      EXPECT_EQ(rows[r][9], w.kind);
      if (*w.kind == '\0') {
        EXPECT_EQ(rows[r][10] + rows[r][11] + rows[r][12] + rows[r][13], "");
        continue;
      }
      EXPECT_EQ(rows[r][3] + rows[r][4] + rows[r][5], "");
      EXPECT_NEAR(std::stod(rows[r][10]), w.equity, 1e-9);
      EXPECT_NEAR(std::stod(rows[r][11]), w.low, 1e-9);
      EXPECT_NEAR(std::stod(rows[r][12]), w.equity * 10, 1e-7);
      EXPECT_NEAR(std::stod(rows[r][13]), w.low * 10, 1e-7);
    }
  }
}

// Points of 0.01, spread 2. A buys at 10:00:00 (ask 100.02) to close at
// 10:01:30, B at 10:00:30 (ask 100.07) to close with the data; valued at
// the bid:
//   10:00:00  100.00  A -2                equity  -2
//   10:00:30  100.05  A +3, B -2               +1  minute 10:00: last +1, low -2
//   10:01:10   99.95  A -7, B -12             -19
//   10:01:30  100.00  A closes -2, B -7        -9  a close row
//   10:01:50  100.10  closed -2, B +3          +1  minute 10:01: last +1, low -19
//   (no price in 10:02: no row)
//   10:03:20  100.04  B -3, equity              -5  minute 10:03: -5, low -5
//   10:04:10  100.04  unchanged: no row; B closes with the data, -3
// A minute's row is at its end, after a close inside it.
TEST(ReplayMarkedEquity, TheCurveOnTicksByMinuteAndClose) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T10:00:00Z,100.00,100.02\n"
            "2024-03-01T10:00:30Z,100.05,100.07\n"
            "2024-03-01T10:01:10Z,99.95,99.97\n"
            "2024-03-01T10:01:30Z,100.00,100.02\n"
            "2024-03-01T10:01:50Z,100.10,100.12\n"
            "2024-03-01T10:03:20Z,100.04,100.06\n"
            "2024-03-01T10:04:10Z,100.04,100.06\n");
  dir.Write("orders.csv",
            "time,type,close_time\n2024-03-01T10:00:00Z,buy,2024-03-01T10:01:30Z\n"
            "2024-03-01T10:00:30Z,buy,\n");
  dir.Write("settings.toml", Settings(""));
  ExpectCurve(dir, "ticks.csv -s settings.toml -o orders.csv",
              {{"2024-03-01T10:01:00.000Z", "", "minute", 1, -2},
               {"2024-03-01T10:01:30.000Z", "1", "", 0, 0},
               {"2024-03-01T10:01:30.000Z", "", "close", -9, -9},
               {"2024-03-01T10:02:00.000Z", "", "minute", 1, -19},
               {"2024-03-01T10:04:00.000Z", "", "minute", -5, -5},
               {"2024-03-01T10:04:10.000Z", "2", "", 0, 0}});
}

// Without the curve, prices between the peak and the deepest fall are
// left unsummed; with it, each still counts for its minute's low. One buy
// at 10:00:00 (ask 100.02), points of 0.01, spread 2:
//   10:00:00  -2    10:00:30 +10 peak             minute 10:00: +10, low -2
//   10:01:00 -10 down 20    10:01:30 +10 peak      minute 10:01: +10, low -10
//   10:02:10  +5 (between)  10:02:40 +10 peak      minute 10:02: +10, low +5
// It closes with the data at +10.
TEST(ReplayMarkedEquity, TheCurveSeesPricesBetweenThePeakAndTheFall) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T10:00:00Z,100.00,100.02\n"
            "2024-03-01T10:00:30Z,100.12,100.14\n"
            "2024-03-01T10:01:00Z,99.92,99.94\n"
            "2024-03-01T10:01:30Z,100.12,100.14\n"
            "2024-03-01T10:02:10Z,100.07,100.09\n"
            "2024-03-01T10:02:40Z,100.12,100.14\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T10:00:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectMarked(dir, "ticks.csv -s settings.toml -o orders.csv",
               {20, "2024-03-01T10:00:30.000Z", "2024-03-01T10:01:00.000Z"}, 0);
  ExpectCurve(dir, "ticks.csv -s settings.toml -o orders.csv",
              {{"2024-03-01T10:01:00.000Z", "", "minute", 10, -2},
               {"2024-03-01T10:02:00.000Z", "", "minute", 10, -10},
               {"2024-03-01T10:02:40.000Z", "1", "", 0, 0},
               {"2024-03-01T10:03:00.000Z", "", "minute", 10, 5}});
}

// The fixture of ChunksBetweenThePeakAndTheFall with the curve: the
// chunks a combiner would leave unsummed still give every minute's row.
// Minutes 333 to 999 (the equity moves from row 20000 on, to row 59999)
// end at -14, their low.
TEST(ReplayMarkedEquity, TheCurveSumsEveryChunk) {
  ScratchDir dir;
  std::string ticks = "time,bid,ask\n";
  for (int r = 0; r <= 70000; ++r) {
    const bool high = r < 2 || r == 70000 || (r >= 20000 && r < 60000 && r % 2 == 0);
    const char* quote = high        ? "100.00,100.02"
                        : r < 10000 ? "100.10,100.12"
                        : r < 20000 ? "99.90,99.92"
                        : r < 60000 ? "99.95,99.97"
                                    : "99.85,99.87";
    ticks += std::to_string(1709251200 + r) + "," + quote + "\n";
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv", "time,type\n1709251200,buy\n1709251201,buy\n");
  dir.Write("settings.toml", Settings(""));
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome run = dir.Replay(
        "ticks.csv -s settings.toml -o orders.csv --equity curve.csv --jobs " + std::string(jobs));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int between = 0;
    for (const auto& row : CsvRows(ReadText(dir.Path("curve.csv")))) {
      const auto near = [](const std::string& v) { return std::fabs(std::stod(v) + 14) < 1e-9; };
      if (row.size() == 9 && row[6] == "minute" && near(row[7]) && near(row[8])) {
        ++between;
      }
    }
    EXPECT_EQ(between, 667);
  }
}

// Prices the equity is not summed at, between the peak and the deepest
// fall and above their minute's low, still give each minute its last
// value. A millisecond apart from 10:00:30, two buys at the first two rows
// (ask 100.02), points of 0.01, spread 2, valued at the bid:
//   rows 0-1           100.00: A -2, then B -2                  -4
//   rows 2-9999        100.10: +8 each                         +16 peak
//   rows 10000-19999    99.90: -12 each                        -24 down 40
//   rows 20000-29999    99.95 / 100.00 by turns                -14 / -4
//   from 10:01:00 (row 30000) 100.02 / 100.05 by turns           0 / +6
//   the last ten rows  100.04                                   +4
// Either minute's last price is one of those; the first minute ends inside
// a chunk of rows, the second with the data.
TEST(ReplayMarkedEquity, TheCurveOfPricesBetweenTheLowAndThePeak) {
  ScratchDir dir;
  std::string ticks = "time,bid,ask\n";
  char time[32];
  for (int r = 0; r < 70000; ++r) {
    const int ms = 30000 + r;
    std::snprintf(time, sizeof time, "2024-03-01T10:%02d:%02d.%03dZ", ms / 60000, ms % 60000 / 1000,
                  ms % 1000);
    const char* quote = r < 2       ? "100.00,100.02"
                        : r < 10000 ? "100.10,100.12"
                        : r < 20000 ? "99.90,99.92"
                        : r < 30000 ? (r % 2 == 0 ? "99.95,99.97" : "100.00,100.02")
                        : r < 69990 ? (r % 2 == 0 ? "100.02,100.04" : "100.05,100.07")
                                    : "100.04,100.06";
    ticks += std::string(time) + "," + quote + "\n";
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv", "time,type\n2024-03-01T10:00:30Z,buy\n2024-03-01T10:00:30.001Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  ExpectCurve(dir, "ticks.csv -s settings.toml -o orders.csv",
              {{"2024-03-01T10:01:00.000Z", "", "minute", -4, -24},
               {"2024-03-01T10:01:39.999Z", "1", "", 0, 0},
               {"2024-03-01T10:01:39.999Z", "2", "", 0, 0},
               {"2024-03-01T10:02:00.000Z", "", "minute", 4, 0}});
}

// The bars of BarsAtEveryPointOfThePath, A now to close at 00:01: it
// closes at that bar's open (bid 100.00, -2) and B plays the bar alone.
//   23:59  A -2 +8 -7 +3                     minute 23:59: last +3, low -7
//   00:00  +1 +7 -29 -19                     minute 00:00: last -19, low -29
//   00:01  A -2, B -7 +8 -9 +3: -9 +6 -11 +1  a close row after the path: +1
//                                            minute 00:01: last +1, low -11
// Each bar's points are at its time: the close row and the row of the
// minute before share 00:01, the minute first; the orders' rows (B closes
// with the data, at the same bar's time) come before both.
TEST(ReplayMarkedEquity, TheCurveOnBars) {
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,spread\n"
            "1709337540,100.00,100.10,99.95,100.05,2\n"
            "1709337600,100.05,100.08,99.90,99.95,2\n"
            "1709337660,100.00,100.15,99.98,100.10,2\n");
  dir.Write("orders.csv", "time,type,close_time\n1709337540,buy,1709337660\n1709337600,buy,\n");
  dir.Write("settings.toml", Settings(""));
  ExpectCurve(dir, "bars.csv -s settings.toml -o orders.csv --path ohlc",
              {{"2024-03-02T00:00:00.000Z", "", "minute", 3, -7},
               {"2024-03-02T00:01:00.000Z", "1", "", 0, 0},
               {"2024-03-02T00:01:00.000Z", "2", "", 0, 0},
               {"2024-03-02T00:01:00.000Z", "", "minute", -19, -29},
               {"2024-03-02T00:01:00.000Z", "", "close", 1, 1},
               {"2024-03-02T00:02:00.000Z", "", "minute", 1, -11}});
}

// A sweep of the sample ranks by it, the smallest first.
TEST(ReplayMarkedEquity, ASweepRanksByIt) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const Outcome run =
      dir.Replay("'" + sample + "/ticks.csv' -s '" + sample + "/step.toml' -o '" + sample +
                 "/orders.csv' --sweep StepPoints=20:200:20 --rank-by "
                 "drawdown-mtm --csv ranked.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("ranked by MTM drawdown, the smallest first"), std::string::npos)
      << run.out;
  const std::string csv = ReadText(dir.Path("ranked.csv"));
  const auto header = CsvRows("\n" + csv.substr(0, csv.find('\n') + 1))[0];
  const auto column = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "max_drawdown_mtm_points") - header.begin());
  ASSERT_LT(column, header.size());
  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_LE(std::stod(rows[r - 1][column]), std::stod(rows[r][column])) << r;
  }
  EXPECT_LT(std::stod(rows.front()[column]), std::stod(rows.back()[column]));
}

// The returns on a balance, from the first test's ticks and the third's
// bars: a balance of 1000 and 10 a point.
struct WantReturns {
  const char* name;
  const char* arguments;
  std::optional<double> sharpe, sortino, cagr, calmar;
};

// Ticks: the equity ends 2024-03-01 at +8 and 2024-03-02 at +2, so the money
// at the days' last prices is 1080 and 1020: returns r1 = 0.08 and r2 =
// 1020/1080 - 1 = -1/18. Mean 0.0122222, sample deviation
// |r1 - r2|/sqrt(2) = 0.0958523: Sharpe 0.0122222/0.0958523 x sqrt(252) =
// 2.0241753. Downside sqrt((0 + (1/18)^2)/2) = 0.0392837: Sortino
// 4.9389878. CAGR over the 3 hours from the first price to the last:
// 1.02^(365.25 x 24 / 3) - 1 = 1.3480372e25. The money's largest fall:
// from 1080 (23:30) to 800 (01:00), 280/1080 = 0.2592593: Calmar
// 1.3480372e25 / 0.2592593 = 5.1995722e25. With 365 periods the Sharpe
// and Sortino are sqrt(365/252) times larger.
// Bars: the equity ends 2024-03-01 (23:59) at +3 and 2024-03-02 at +11:
// money 1030 and 1110, returns 0.03 and 1110/1030 - 1 = 0.0776699. Sharpe
// 0.0538350/0.0337080 x sqrt(252) = 25.3533485; no losing day, so no
// Sortino; over 2 minutes the CAGR is beyond a double: none, no Calmar.
TEST(ReplayReturns, OnABalanceByHand) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T23:00:00Z,100.00,100.02\n"
            "2024-03-01T23:30:00Z,100.10,100.12\n"
            "2024-03-02T00:30:00Z,99.96,99.98\n"
            "2024-03-02T01:00:00Z,99.90,99.92\n"
            "2024-03-02T01:30:00Z,100.05,100.07\n"
            "2024-03-02T02:00:00Z,100.01,100.03\n");
  dir.Write("orders.csv", "time,type\n2024-03-01T23:00:00Z,buy\n2024-03-02T00:30:00Z,buy\n");
  dir.Write("bars.csv",
            "time,open,high,low,close,spread\n"
            "1709337540,100.00,100.10,99.95,100.05,2\n"
            "1709337600,100.05,100.08,99.90,99.95,2\n"
            "1709337660,100.00,100.15,99.98,100.10,2\n");
  dir.Write("bar-orders.csv", "time,type\n1709337540,buy\n1709337600,buy\n");
  dir.Write("settings.toml", Settings(""));
  const double wider = std::sqrt(365.0 / 252);
  const WantReturns cases[] = {
      {"ticks", "ticks.csv -o orders.csv", 2.0241753, 4.9389878, 1.3480372e25, 5.1995722e25},
      {"ticks, 365 periods", "ticks.csv -o orders.csv --periods-per-year 365", 2.0241753 * wider,
       4.9389878 * wider, 1.3480372e25, 5.1995722e25},
      {"bars", "bars.csv -o bar-orders.csv --path ohlc", 25.3533485, std::nullopt, std::nullopt,
       std::nullopt},
  };
  const auto near = [](const nlohmann::json& got, const std::optional<double>& want) {
    if (!want) {
      EXPECT_TRUE(got.is_null()) << got;
      return;
    }
    ASSERT_TRUE(got.is_number()) << got;
    EXPECT_NEAR(got.get<double>() / *want, 1, 1e-7) << got;
  };
  for (const WantReturns& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.name) + ", --jobs " + jobs);
      const Outcome run = dir.Replay(std::string(c.arguments) +
                                     " -s settings.toml --point-value 10 --balance 1000 --json "
                                     "out.json --jobs " +
                                     jobs);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const auto s = nlohmann::json::parse(ReadText(dir.Path("out.json")))["runs"][0]["statistics"];
      near(s["sharpe"], c.sharpe);
      near(s["sortino"], c.sortino);
      near(s["cagr"], c.cagr);
      near(s["calmar"], c.calmar);
    }
  }
  // Without a balance they are none.
  const Outcome plain = dir.Replay("ticks.csv -o orders.csv -s settings.toml --json out.json");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto s = nlohmann::json::parse(ReadText(dir.Path("out.json")))["runs"][0]["statistics"];
  for (const char* figure : {"sharpe", "sortino", "cagr", "calmar"}) {
    EXPECT_TRUE(s[figure].is_null()) << figure;
  }
}

// A sweep of the sample ranks by the Sharpe, the highest first.
TEST(ReplayReturns, ASweepRanksByTheSharpe) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const Outcome run =
      dir.Replay("'" + sample + "/ticks.csv' -s '" + sample + "/step.toml' -o '" + sample +
                 "/orders.csv' --sweep StepPoints=20:200:20 --point-value 1 "
                 "--balance 10000 --rank-by sharpe --csv ranked.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("ranked by Sharpe"), std::string::npos) << run.out;
  const std::string csv = ReadText(dir.Path("ranked.csv"));
  const auto header = CsvRows("\n" + csv.substr(0, csv.find('\n') + 1))[0];
  const auto column =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "sharpe") - header.begin());
  ASSERT_LT(column, header.size());
  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_GE(std::stod(rows[r - 1][column]), std::stod(rows[r][column])) << r;
  }
  EXPECT_GT(std::stod(rows.front()[column]), std::stod(rows.back()[column]));
}

TEST(ReplayReturns, ABalanceNeedsAPointValue) {
  ScratchDir dir;
  dir.Write("ticks.csv", "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n");
  dir.Write("settings.toml", Settings(""));
  const struct {
    const char* arguments;
    const char* expected;
  } cases[] = {
      {"--balance 1000", "--balance is money: give the --point-value too, the money of a point"},
      {"--point-value 1 --periods-per-year 365",
       "--periods-per-year scales the returns on a --balance: give it too"},
      {"--point-value 1 --balance 0", "--balance must be money above zero (not 0)"},
      {"--point-value 1 --balance 10 --periods-per-year -1",
       "--periods-per-year must be a number above zero (not -1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run =
        dir.Replay("ticks.csv -s settings.toml --open buy " + std::string(c.arguments));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + c.expected + " (see --help)\n");
  }
}

}  // namespace
}  // namespace replay_test
