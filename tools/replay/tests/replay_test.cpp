// tarnvex-replay on ticks: outcomes worked out by hand, every kind of bad
// input, and the chart.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// One expected event: its time, kind, price, and for a modification the
// new stop loss and take profit; for a close, its reason and profit.
struct ExpectedEvent {
  std::string time;
  std::string event;
  double price;
  double stopLoss;    // new stop loss of a modification
  double takeProfit;  // new take profit of a modification
  std::string reason;
  double profit;
};

void ExpectEvents(const std::string& csv, const std::vector<ExpectedEvent>& expected) {
  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), expected.size()) << csv;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const ExpectedEvent& want = expected[i];
    SCOPED_TRACE("event " + std::to_string(i + 1) + " of\n" + csv);
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[3], want.time);
    EXPECT_EQ(row[4], want.event);
    EXPECT_NEAR(std::stod(row[7]), want.price, 1e-9);
    if (want.event == "modify") {
      EXPECT_NEAR(std::stod(row[10]), want.stopLoss, 1e-9);
      EXPECT_NEAR(std::stod(row[11]), want.takeProfit, 1e-9);
    }
    if (want.event == "close") {
      EXPECT_EQ(row[5], want.reason);
      EXPECT_NEAR(std::stod(row[12]), want.profit, 1e-6);
    }
  }
}

// A buy opened at 100.00 climbs two steps of 20 points (stop gap 10, no
// trailing): at +31 the stop goes to one step (100.20) with the first
// target 100 points out; at +55 to two steps (100.40), the target pushed
// five steps; at +45 nothing moves; at 100.39 the broker fills the stop at
// that price.
TEST(ReplayTicks, StepLadderClimbsThenStopsOut) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,99.98,100.00\n"
            "2024-03-01T09:00:01Z,100.31,100.33\n"
            "2024-03-01T09:00:02Z,100.55,100.57\n"
            "2024-03-01T09:00:03Z,100.45,100.47\n"
            "2024-03-01T09:00:04Z,100.39,100.41\n"
            "2024-03-01T09:00:05Z,100.20,100.22\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml --open buy --events events.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectEvents(ReadText(dir.Path("events.csv")),
               {{"2024-03-01T09:00:00.000Z", "open", 100.00, 0, 0, "", 0},
                {"2024-03-01T09:00:01.000Z", "modify", 100.31, 100.20, 101.00, "", 0},
                {"2024-03-01T09:00:02.000Z", "modify", 100.55, 100.40, 102.00, "", 0},
                {"2024-03-01T09:00:04.000Z", "close", 100.39, 0, 0, "stop loss", 39}});
  EXPECT_NE(run.out.find("total points     +39.0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 (1 won, 0 lost, 0 even)"), std::string::npos) << run.out;
}

// A sell opened at the bid 100.00 slips 5 points: StealthMode sets the stop
// 30 points above and the target 60 below; at a loss of 21 points, past
// MaxLossPoints 20, it closes at the ask before the stop is reached.
TEST(ReplayTicks, StealthClosesALosingSell) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,100.00,100.02\n"
            "2024-03-01T09:00:01Z,100.03,100.05\n"
            "2024-03-01T09:00:02Z,100.19,100.21\n"
            "2024-03-01T09:00:03Z,100.40,100.42\n");
  dir.Write("settings.toml", Settings("UseStealth = true\nTakeProfitPoints = 60"));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml --open sell --events events.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectEvents(
      ReadText(dir.Path("events.csv")),
      {{"2024-03-01T09:00:00.000Z", "open", 100.00, 0, 0, "", 0},
       {"2024-03-01T09:00:01.000Z", "modify", 100.05, 100.30, 99.40, "", 0},
       {"2024-03-01T09:00:02.000Z", "close", 100.21, 0, 0, "close action (StealthMode)", -21}});
}

// SafeMode's clock is whole seconds: the tool floors the open time and
// every tick's time. Open at 1700000000.5 (OpenTime 1700000000), loss exit
// after one hour: the tick at 3599.9 s is 3599 s on that clock, the tick at
// 3600.2 s is 3600 s and closes. (Had the open time kept its half second,
// the order would have lived until the last tick.)
TEST(ReplayTicks, SafeModeClosesOnTheWholeSecondClock) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "timestamp,bid,ask\n"
            "1700000000.5,99.98,100.00\n"
            "1700001800,99.95,99.97\n"
            "1700003599.9,99.95,99.97\n"
            "1700003600.2,99.95,99.97\n"
            "1700007200,99.95,99.97\n");
  dir.Write("settings.toml", Settings("UseSafe = true\nLossExitHours = 1"));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml --open buy --events events.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectEvents(ReadText(dir.Path("events.csv")),
               {{"2023-11-14T22:13:20.500Z", "open", 100.00, 0, 0, "", 0},
                {"2023-11-14T23:13:20.200Z", "close", 99.95, 0, 0, "close action (SafeMode)", -5}});
}

// Orders from a file open at the first tick at or after their time; an
// order after the last tick never opens; what is open at the end closes
// there.
TEST(ReplayTicks, OrdersFileOpensAtTheFirstTickAtOrAfterItsTime) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,1.00,1.02\n"
            "2024-03-01T09:00:10Z,1.01,1.03\n"
            "2024-03-01T09:00:20Z,1.03,1.05\n");
  dir.Write("orders.csv",
            "Type,Time\n"
            "SELL,2024-03-01T09:00:05Z\n"
            "buy,2024-03-01T09:00:00Z\n"
            "buy,2024-03-01T10:00:00Z\n");
  dir.Write("settings.toml", Settings("StepPoints = 1000"));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml -o orders.csv --events events.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(ReadText(dir.Path("events.csv")));
  ASSERT_EQ(rows.size(), 4u);
  // Sorted by time: the buy at 09:00:00 is order 1, the sell order 2.
  EXPECT_EQ(rows[0][1] + rows[0][2] + rows[0][3] + rows[0][7], "1buy2024-03-01T09:00:00.000Z1.02");
  EXPECT_EQ(rows[1][4] + rows[1][5] + rows[1][3], "closeend of data2024-03-01T09:00:20.000Z");
  EXPECT_NEAR(std::stod(rows[1][12]), 1, 1e-6);  // buy: 1.03 - 1.02
  EXPECT_EQ(rows[2][1] + rows[2][2] + rows[2][3] + rows[2][7], "2sell2024-03-01T09:00:10.000Z1.01");
  EXPECT_NEAR(std::stod(rows[3][12]), -4, 1e-6);  // sell: 1.01 - 1.05
  EXPECT_NE(run.out.find("not opened"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 (1 won, 1 lost, 0 even); 1 never opened"), std::string::npos)
      << run.out;
}

// The same ticks written in every accepted time form, with the columns in
// another order and case and extra columns, replay identically.
TEST(ReplayTicks, EveryTimeFormAndColumnOrderReadsTheSame) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"iso",
       "time,bid,ask\n2024-03-01T09:00:00.250Z,99.98,100.00\n"
       "2024-03-01T09:00:01.5Z,100.31,100.33\n2024-03-01T09:00:02Z,100.15,100.17\n"},
      {"space, no Z",
       "Date,Volume,ASK,Bid\n2024-03-01 09:00:00.250,7,100.00,99.98\n"
       "2024-03-01 09:00:01.500,7,100.33,100.31\n"
       "2024-03-01 09:00:02,7,100.17,100.15\n"},
      {"unix seconds, CRLF, spaces",
       "TimeStamp, bid , ask\r\n1709283600.25, 99.98, 100.00\r\n"
       "1709283601.5, 100.31, 100.33\r\n"
       "1709283602, 100.15 , 100.17\r\n"},
  };
  std::string first;
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.Write("ticks.csv", text);
    dir.Write("settings.toml", Settings(""));
    const Outcome run = dir.Replay("ticks.csv -s settings.toml --open buy --events -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (first.empty()) {
      first = run.out;
      EXPECT_NE(first.find("09:00:01.500Z,modify"), std::string::npos) << first;
    } else {
      EXPECT_EQ(run.out, first);
    }
  }
}

// A command-line option overrides the settings file: with a step of 30
// the +31 tick no longer clears one step plus the gap.
TEST(ReplayTicks, CommandLineOverridesTheSettingsFile) {
  ScratchDir dir;
  dir.Write(
      "ticks.csv",
      "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n2024-03-01T09:00:01Z,100.31,100.33\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome fromFile = dir.Replay("ticks.csv -s settings.toml --open buy --events -");
  const Outcome overridden =
      dir.Replay("ticks.csv -s settings.toml --open buy --StepPoints 30 --events -");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  ASSERT_EQ(overridden.exitCode, 0) << overridden.err;
  EXPECT_NE(fromFile.out.find(",modify,"), std::string::npos) << fromFile.out;
  EXPECT_EQ(overridden.out.find(",modify,"), std::string::npos) << overridden.out;
}

struct BadInput {
  const char* name;
  std::string ticks;
  std::string settings;
  std::string orders;    // empty: --open buy
  std::string expected;  // the whole first line of standard error, after "tarnvex-replay: "
};

const char* kGoodTicks =
    "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n2024-03-01T09:00:01Z,100.31,100.33\n";

TEST(ReplayBadInput, EachGetsOneErrorWithFileLineAndColumn) {
  const std::string settings = Settings("");
  const std::vector<BadInput> cases = {
      {"unknown column layout", "when,price\n2024-03-01T09:00:00Z,1\n", settings, "",
       "ticks.csv:1:1: unknown column layout (when, price): a tick file names the columns time, "
       "bid and ask; a bar file time, open, high, low and close (and optionally spread); any "
       "case, in any order; the time column may also be called timestamp or date; or name the "
       "columns by position with --columns, such as --columns time,price"},
      {"two time columns", "date,time,bid,ask\n", settings, "",
       "ticks.csv:1:6: the header has two time columns, 'date' and 'time'; keep one of time, "
       "timestamp or date"},
      {"empty file", "", settings, "",
       "ticks.csv:1:1: the file is empty: expected a header row naming time, bid and ask, or "
       "time, open, high, low and close"},
      {"number that does not parse",
       "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n"
       "2024-03-01T09:00:01Z,1oo.31,100.33\n",
       settings, "",
       "ticks.csv:3:22: the bid '1oo.31' is not a number (--skip-bad-rows leaves such rows out)"},
      {"not a finite number", "time,bid,ask\n2024-03-01T09:00:00Z,99.98,inf\n", settings, "",
       "ticks.csv:2:28: the ask 'inf' is not a finite number (--skip-bad-rows leaves such rows "
       "out)"},
      {"time going backwards",
       "time,bid,ask\n2024-03-01T09:00:05Z,99.98,100.00\n"
       "2024-03-01T09:00:04.5Z,99.98,100.00\n",
       settings, "",
       "ticks.csv:3:1: the time '2024-03-01T09:00:04.5Z' goes backwards: 2024-03-01 "
       "09:00:04.500 UTC on this row, 2024-03-01 09:00:05.000 UTC on the row before; rows must "
       "be in time order (--skip-bad-rows leaves such rows out)"},
      {"bid above the ask", "time,bid,ask\n2024-03-01T09:00:00Z,100.01,100.00\n", settings, "",
       "ticks.csv:2:22: the bid '100.01' is above the ask '100.00' (--skip-bad-rows leaves such "
       "rows out)"},
      {"no such date", "time,bid,ask\n2024-02-30T09:00:00Z,99.98,100.00\n", settings, "",
       "ticks.csv:2:1: '2024-02-30T09:00' is not a valid UTC date and time (year-month-day "
       "hour:minute)"},
      {"seconds out of range", "time,bid,ask\n2024-03-01T09:00:61Z,99.98,100.00\n", settings, "",
       "ticks.csv:2:18: '61Z' is not a number of seconds from 00 to 59.999 (after it only Z, "
       "for UTC, or an offset from UTC, +HH:MM or -HH:MM, may follow)"},
      {"an offset not written +HH:MM", "time,bid,ask\n2024-03-01T09:00:00+0100,99.98,100.00\n",
       settings, "",
       "ticks.csv:2:18: '00+0100' is not a number of seconds from 00 to 59.999 (after it only Z, "
       "for UTC, or an offset from UTC, +HH:MM or -HH:MM, may follow)"},
      {"an offset beyond 14 hours", "time,bid,ask\n2024-03-01T09:00:00+14:30,99.98,100.00\n",
       settings, "",
       "ticks.csv:2:20: '+14:30' is not an offset from UTC within 14 hours (+HH:MM or -HH:MM, or "
       "Z for UTC)"},
      {"beyond the 32-bit clock", "time,bid,ask\n2040-01-01T00:00:00Z,99.98,100.00\n", settings, "",
       "ticks.csv:2:1: the time '2040-01-01T00:00:00Z' lies outside the 32-bit seconds clock "
       "that SafeMode reads (1901-12-13 to 2038-01-19)"},
      {"too few fields", "time,bid,ask\n2024-03-01T09:00:00Z,99.98\n", settings, "",
       "ticks.csv:2:27: the row has 2 fields, but the header names 3 columns (--skip-bad-rows "
       "leaves such rows out)"},
      {"missing setting", kGoodTicks, "UseFibonacci = 0\nUseTrailing = 0\n", "",
       "settings.toml:3:1: missing settings UseStealth, UseSafe, StepPoints, TrailAfterSteps, "
       "MaxLossPoints, TakeProfitPoints, StopLossPoints, StallExitHours, LossExitHours, "
       "LossExitPoints, PointSize, StopGapPoints: every switch and setting must be given, in "
       "the settings file or as --NAME VALUE"},
      {"unknown setting", kGoodTicks, "UseFibonacci = 0\nStepPoint = 20\n", "",
       "settings.toml:2:1: unknown setting 'StepPoint'; the settings are: UseFibonacci, "
       "UseTrailing, UseStealth, UseSafe, StepPoints, TrailAfterSteps, MaxLossPoints, "
       "TakeProfitPoints, StopLossPoints, StallExitHours, LossExitHours, LossExitPoints, "
       "PointSize, StopGapPoints"},
      {"setting of the wrong kind", kGoodTicks, "StepPoints = \"twenty\"\n", "",
       "settings.toml:1:14: StepPoints takes a number"},
      {"switch that is not whole", kGoodTicks, "UseSafe = 0.5\n", "",
       "settings.toml:1:11: UseSafe is a switch: true, false or a whole number (0 is off, any "
       "other is on)"},
      {"point size of zero", kGoodTicks, Settings("PointSize = 0"), "",
       "settings.toml:13:13: PointSize must be above zero"},
      {"TOML syntax", kGoodTicks, "StepPoints = = 3\n", "",
       "settings.toml:1:14: Error while parsing value: could not determine value type"},
      {"order type", kGoodTicks, settings, "time,type\n2024-03-01T09:00:00Z,hold\n",
       "orders.csv:2:22: the order type 'hold' is neither buy nor sell"},
      {"orders layout", kGoodTicks, settings, "when,side\n",
       "orders.csv:1:1: unknown column layout: an orders file names the columns time and type "
       "(type is buy or sell)"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.name);
    ScratchDir dir;
    dir.Write("ticks.csv", bad.ticks);
    dir.Write("settings.toml", bad.settings);
    std::string arguments =
        "ticks.csv -s settings.toml --events events.csv --json run.json "
        "--chart chart.svg ";
    if (bad.orders.empty()) {
      arguments += "--open buy";
    } else {
      dir.Write("orders.csv", bad.orders);
      arguments += "-o orders.csv";
    }
    const Outcome run = dir.Replay(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tarnvex-replay: " + bad.expected + "\n");
    EXPECT_EQ(run.out, "");
    // Nothing half-written: no output, no temporary file.
    const auto files = dir.Files();
    EXPECT_EQ(files.size(), bad.orders.empty() ? 2u : 3u) << ::testing::PrintToString(files);
  }
}

// A large file is parsed in blocks of 4 MiB on several threads. Rows of 32
// bytes put the first row of the second block at line 131074: a time going
// backwards there is caught between blocks, and an error further on keeps
// its line and column.
TEST(ReplayBadInput, ErrorsDeepInALargeFileKeepTheirLineAndColumn) {
  const auto file = [](std::size_t badLine, const std::string& badRow) {
    std::string text = "time,bid,ask\n";
    char row[64];
    for (std::size_t line = 2; line <= 200000; ++line) {
      if (line == badLine) {
        text += badRow;
        continue;
      }
      std::snprintf(row, sizeof row, "%015.4f,1.00000,1.00010\n",
                    1709283600.0 + static_cast<double>(line));
      text += row;
    }
    return text;
  };
  struct Deep {
    const char* name;
    std::size_t line;
    std::string row;
    std::string expected;
  };
  const std::vector<Deep> cases = {
      {"backwards at the start of a block", 131074, "1709283600.0000,1.00000,1.00010\n",
       "ticks.csv:131074:1: the time '1709283600.0000' goes backwards: 2024-03-01 09:00:00.000 "
       "UTC on this row, 2024-03-02 21:24:33.000 UTC on the row before; rows must be in time "
       "order (--skip-bad-rows leaves such rows out)"},
      {"bad number in the second block", 199999, "1709483599.0000,1.00000,1.0O010\n",
       "ticks.csv:199999:25: the ask '1.0O010' is not a number (--skip-bad-rows leaves such rows "
       "out)"},
  };
  for (const Deep& deep : cases) {
    SCOPED_TRACE(deep.name);
    ScratchDir dir;
    dir.Write("ticks.csv", file(deep.line, deep.row));
    dir.Write("settings.toml", Settings(""));
    for (const char* jobs : {"1", "4"}) {
      const Outcome run = dir.Replay(
          std::string("ticks.csv -s settings.toml --open buy --summary-only --jobs ") + jobs);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "tarnvex-replay: " + deep.expected + "\n") << "jobs " << jobs;
    }
  }
}

TEST(ReplayBadInput, AFileThatCannotBeOpenedIsNamed) {
  ScratchDir dir;
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("missing.csv -s settings.toml --open buy");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tarnvex-replay: missing.csv: cannot open: No such file or directory\n");
}

TEST(ReplayBadInput, NoOrdersIsAUsageError) {
  ScratchDir dir;
  dir.Write("ticks.csv", kGoodTicks);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "tarnvex-replay: say which orders to open: --orders FILE or --open buy|sell "
            "(see --help)\n");
}

// The chart of the shipped sample parses as XML, is an SVG, and has one
// panel per order.
TEST(ReplayChart, IsWellFormedSvgWithAPanelPerOrder) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const Outcome run =
      dir.Replay("'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" + sample +
                 "/orders.csv' --chart chart.svg --summary-only");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Outcome check =
      dir.Run("'" REPLAY_PYTHON
              "' -c \"import sys, xml.etree.ElementTree as T; r = T.parse(sys.argv[1])"
              ".getroot(); ns = '{http://www.w3.org/2000/svg}'; assert r.tag == ns + 'svg', r.tag; "
              "print(len(r.findall(ns + 'g')))\" '" +
              dir.Path("chart.svg") + "'");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "8\n");
}

// The JSON of a run reads back and agrees with the events CSV.
TEST(ReplayJson, ReadsBackWithEveryOrderAndEvent) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const Outcome run =
      dir.Replay("'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" + sample +
                 "/orders.csv' --json run.json --events events.csv --summary-only");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Outcome check =
      dir.Run("'" REPLAY_PYTHON
              "' -c \"import sys, json; r = json.load(open(sys.argv[1]))['runs'][0]; "
              "print(r['summary']['orders'], len(r['orders']), sum(len(o['events']) for o in "
              "r['orders']))\" '" +
              dir.Path("run.json") + "'");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const std::size_t events = CsvRows(ReadText(dir.Path("events.csv"))).size();
  EXPECT_EQ(check.out, "8 8 " + std::to_string(events) + "\n");
}

}  // namespace
}  // namespace replay_test
