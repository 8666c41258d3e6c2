// tarnvex-replay on bars under each path, and settings sweeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// A buy and a sell open on a flat bar at 100.00 with a spread of 2 points
// (the buy at 100.02, the sell at 100.00); StealthMode gives each a stop 30
// and a target 60 points away: the buy 99.72 and 100.62 on the bid, the
// sell 100.30 and 99.40 on the ask. The third bar reaches both the high
// 100.70 and the low 99.30, so its path decides who wins.
const char* kBars =
    "time,open,high,low,close\n"
    "2024-03-01T09:00:00Z,100.00,100.00,100.00,100.00\n"
    "2024-03-01T09:01:00Z,100.00,100.00,100.00,100.00\n"
    "2024-03-01T09:02:00Z,100.00,100.70,99.30,100.00\n";

struct PathCase {
  const char* path;
  double buy;
  double sell;
  const char* buyReason;
  const char* sellReason;
};

TEST(ReplayBars, ThePathInsideABarDecidesBetweenStopAndTarget) {
  // ohlc: the high first: the buy's target (+60), the sell's stop (-30).
  // olhc: the low first: the buy's stop, the sell's target.
  // pessimistic: each order sees the extreme against it first; optimistic
  // the one for it. close: neither extreme; both end at the last close.
  // A level reached between two prices of the bar fills at the level, not
  // at the high or low beyond it.
  const std::vector<PathCase> cases = {
      {"ohlc", 60, -30, "take profit", "stop loss"},
      {"olhc", -30, 60, "stop loss", "take profit"},
      {"pessimistic", -30, -30, "stop loss", "stop loss"},
      {"optimistic", 60, 60, "take profit", "take profit"},
      {"close", -2, -2, "end of data", "end of data"},
  };
  ScratchDir dir;
  dir.Write("bars.csv", kBars);
  dir.Write("orders.csv", "time,type\n2024-03-01T09:00:00Z,buy\n2024-03-01T09:00:00Z,sell\n");
  dir.Write(
      "settings.toml",
      Settings(
          "UseStealth = true\nMaxLossPoints = 1000\nStepPoints = 1000\nTakeProfitPoints = 60"));
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome run = dir.Replay(std::string("bars.csv -s settings.toml -o orders.csv --spread 2 "
                                               "--events - --path ") +
                                   c.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::vector<std::string>> closes;
    for (const auto& row : CsvRows(run.out)) {
      if (row[4] == "close") {
        closes.push_back(row);
      }
    }
    ASSERT_EQ(closes.size(), 2u) << run.out;
    EXPECT_EQ(closes[0][0], c.path);
    EXPECT_EQ(closes[0][5], c.buyReason) << run.out;
    EXPECT_NEAR(std::stod(closes[0][12]), c.buy, 1e-6) << run.out;
    EXPECT_EQ(closes[1][5], c.sellReason) << run.out;
    EXPECT_NEAR(std::stod(closes[1][12]), c.sell, 1e-6) << run.out;
  }
}

TEST(ReplayBars, PathAllShowsTheSpreadAndFlagsASignChange) {
  ScratchDir dir;
  dir.Write("bars.csv", kBars);
  dir.Write("orders.csv", "time,type\n2024-03-01T09:00:00Z,buy\n2024-03-01T09:00:00Z,sell\n");
  dir.Write(
      "settings.toml",
      Settings(
          "UseStealth = true\nMaxLossPoints = 1000\nStepPoints = 1000\nTakeProfitPoints = 60"));
  const Outcome run = dir.Replay(
      "bars.csv -s settings.toml -o orders.csv --spread 2 --path all "
      "--summary-only");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto table = run.out.substr(run.out.find("Sensitivity"));
  EXPECT_EQ(
      table,
      "Sensitivity to the path inside a bar (profit in points)\n"
      "  order       ohlc         olhc         pessimistic  optimistic   close        spread    \n"
      "  #1 buy      +60.0        -30.0        -30.0        +60.0        -2.0         90.0      "
      "SIGN CHANGES\n"
      "  #2 sell     -30.0        +60.0        -30.0        +60.0        -2.0         90.0      "
      "SIGN CHANGES\n"
      "  total       +30.0        +30.0        -60.0        +120.0       -4.0         180.0     "
      "SIGN CHANGES\n");
}

struct FillCase {
  const char* name;
  const char* type;
  const char* bar;  // the third bar: open, high, low, close
  const char* path;
  const char* reason;
  double price;  // the order's exit price at the fill
};

// The levels of kBars' orders (the buy's stop 99.72 and target 100.62 on
// the bid, the sell's 100.30 and 99.40 on the ask, 2 points above the bid).
TEST(ReplayBars, ALevelOnTheWayFillsAtTheLevelAGapAtTheOpen) {
  const std::vector<FillCase> cases = {
      {"buy target between open and high", "buy", "100.00,100.90,100.00,100.50", "ohlc",
       "take profit", 100.62},
      {"buy stop between open and low", "buy", "100.00,100.00,99.10,99.90", "ohlc", "stop loss",
       99.72},
      {"buy opens below its stop", "buy", "99.50,99.90,99.40,99.80", "ohlc", "stop loss", 99.50},
      {"buy opens above its target", "buy", "100.80,100.90,100.70,100.85", "olhc", "take profit",
       100.80},
      {"sell target between open and low", "sell", "100.00,100.00,99.10,99.50", "ohlc",
       "take profit", 99.40},
      {"sell stop between open and high", "sell", "100.00,100.60,100.00,100.10", "olhc",
       "stop loss", 100.30},
      {"sell opens above its stop", "sell", "100.50,100.60,100.40,100.45", "ohlc", "stop loss",
       100.52},
      {"sell opens below its target", "sell", "99.20,99.30,99.10,99.25", "ohlc", "take profit",
       99.22},
  };
  ScratchDir dir;
  dir.Write(
      "settings.toml",
      Settings(
          "UseStealth = true\nMaxLossPoints = 1000\nStepPoints = 1000\nTakeProfitPoints = 60"));
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("bars.csv", std::string("time,open,high,low,close\n"
                                      "2024-03-01T09:00:00Z,100.00,100.00,100.00,100.00\n"
                                      "2024-03-01T09:01:00Z,100.00,100.00,100.00,100.00\n"
                                      "2024-03-01T09:02:00Z,") +
                              c.bar + "\n");
    const Outcome run = dir.Replay(std::string("bars.csv -s settings.toml --spread 2 --open ") +
                                   c.type + " --events - --path " + c.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[4], "close");
    EXPECT_EQ(rows.back()[5], c.reason) << run.out;
    EXPECT_NEAR(std::stod(rows.back()[7]), c.price, 1e-9) << run.out;
  }
}

TEST(ReplayBars, ASpreadColumnOrASpreadSettingIsNeeded) {
  ScratchDir dir;
  dir.Write("bars.csv", kBars);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("bars.csv -s settings.toml --open buy");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "tarnvex-replay: bars.csv is a bar file without a spread column: give the "
            "spread in points with --spread POINTS (see --help)\n");
  dir.Write("spread.csv",
            "time,open,high,low,close,spread\n"
            "2024-03-01T09:00:00Z,100.00,100.00,100.00,100.00,2\n");
  EXPECT_EQ(dir.Replay("spread.csv -s settings.toml --open buy --events -").exitCode, 0);
}

struct Usage {
  const char* name;
  const char* arguments;
  const char* expected;
};

// Options that do not fit the price file or each other.
TEST(ReplayUsage, OptionsThatDoNotFitAreNamed) {
  const std::vector<Usage> cases = {
      {"path on ticks", "ticks.csv --open buy --path ohlc",
       "--path applies to bar files; ticks.csv holds ticks"},
      {"unknown path", "bars.csv --open buy --spread 1 --path random",
       "--path: 'random' is none of ohlc, olhc, pessimistic, optimistic, close, all"},
      {"chart of every path", "bars.csv --open buy --spread 1 --path all --chart c.svg",
       "--chart draws one replay: choose one --path"},
      {"csv without a sweep", "ticks.csv --open buy --csv ranking.csv",
       "--csv writes the ranked table of a sweep; give --sweep"},
      {"events of a sweep", "ticks.csv --open buy --sweep StepPoints=1,2 --events e.csv",
       "--events and --chart show one replay; a sweep writes --csv or --json"},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n");
  dir.Write("bars.csv", kBars);
  dir.Write("settings.toml", Settings(""));
  for (const Usage& usage : cases) {
    SCOPED_TRACE(usage.name);
    const Outcome run = dir.Replay(std::string("-s settings.toml ") + usage.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + usage.expected + " (see --help)\n");
  }
}

TEST(ReplayBars, BadBarsAreNamed) {
  ScratchDir dir;
  dir.Write("settings.toml", Settings(""));
  dir.Write("bars.csv",
            "time,open,high,low,close\n2024-03-01T09:00:00Z,100.00,99.90,99.80,99.95\n");
  const Outcome run = dir.Replay("bars.csv -s settings.toml --open buy --spread 1");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "tarnvex-replay: bars.csv:2:29: the high is below the open, the low or the "
            "close of its bar (--skip-bad-rows leaves such rows out)\n");
}

// A buy at 100.00 sees the bids 100.25, 100.53, 100.47, 100.33, 99.80 (no
// stop gap, no trailing, a far target). Step 10: stops 100.20, then 100.50,
// filled at 100.47: +47. Step 20: 100.20, 100.40, filled at 100.33: +33.
// Step 30: one stop at 100.30, which 100.33 does not reach; filled at
// 99.80: -20. Step 40: one stop at 100.40 (at +53), filled at 100.33: +33.
const char* kSweepTicks =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.25,100.27\n"
    "2024-03-01T09:00:02Z,100.53,100.55\n"
    "2024-03-01T09:00:03Z,100.47,100.49\n"
    "2024-03-01T09:00:04Z,100.33,100.35\n"
    "2024-03-01T09:00:05Z,99.80,99.82\n";

TEST(ReplaySweep, RanksTheCombinationsBestFirst) {
  ScratchDir dir;
  dir.Write("ticks.csv", kSweepTicks);
  dir.Write("settings.toml", Settings("StopGapPoints = 0\nTakeProfitPoints = 1000"));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --sweep StepPoints=10:40:10 --csv ranking.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(ReadText(dir.Path("ranking.csv")));
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::pair<std::string, double>> expected = {
      {"10", 47}, {"20", 33}, {"40", 33}, {"30", -20}};  // the tie in sweep order
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("rank " + std::to_string(i + 1));
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][1], expected[i].first);
    EXPECT_NEAR(std::stod(rows[i][2]), expected[i].second, 1e-6);
  }
  EXPECT_NE(run.out.find("Sweep: 4 combinations"), std::string::npos) << run.out;
}

// The same sweep on 1 and on 8 threads gives the same bytes.
TEST(ReplaySweep, OneAndEightJobsGiveTheSameBytes) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const std::string common = "'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" +
                             sample +
                             "/orders.csv' --sweep StepPoints=30:90:20 --sweep "
                             "MaxLossPoints=100,150,200 --sweep UseTrailing=0,1 --top 100 ";
  const Outcome one = dir.Replay(common + "--jobs 1 --csv one.csv --no-progress");
  const Outcome eight = dir.Replay(common + "--jobs 8 --csv eight.csv --no-progress");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(eight.exitCode, 0) << eight.err;
  EXPECT_EQ(one.out, eight.out);
  const std::string csvOne = ReadText(dir.Path("one.csv"));
  EXPECT_EQ(csvOne, ReadText(dir.Path("eight.csv")));
  EXPECT_EQ(CsvRows(csvOne).size(), 24u);
}

struct BadSweep {
  const char* name;
  const char* request;
  const char* expected;
};

TEST(ReplaySweep, BadRequestsAreNamed) {
  const std::vector<BadSweep> cases = {
      {"unknown setting", "StepPionts=1,2",
       "--sweep 'StepPionts=1,2': unknown setting 'StepPionts'; the settings are: UseFibonacci, "
       "UseTrailing, UseStealth, UseSafe, StepPoints, TrailAfterSteps, MaxLossPoints, "
       "TakeProfitPoints, StopLossPoints, StallExitHours, LossExitHours, LossExitPoints, "
       "PointSize, StopGapPoints"},
      {"empty range", "StepPoints=40:10:10",
       "--sweep 'StepPoints=40:10:10': the range is empty (a step of 10 never gets from 40 to "
       "10)"},
      {"step of zero", "StepPoints=10:40:0",
       "--sweep 'StepPoints=10:40:0': a step of zero never gets from 10 to 40"},
      {"not a range", "StepPoints=10:40", "--sweep 'StepPoints=10:40': a range is FROM:TO:STEP"},
      {"no equals sign", "StepPoints",
       "--sweep 'StepPoints': expected NAME=V1,V2,... or NAME=FROM:TO:STEP"},
      {"no values", "StepPoints=", "--sweep 'StepPoints=': no values"},
      {"not a number", "StepPoints=10,x", "--sweep 'StepPoints=10,x': 'x' is not a number"},
      {"empty list entry", "StepPoints=10,,20",
       "--sweep 'StepPoints=10,,20': an empty value in the list"},
      {"switch not whole", "UseSafe=0:1:0.5",
       "--sweep 'UseSafe=0:1:0.5': UseSafe is a switch: true, false or a whole number (0 is off, "
       "any other is on)"},
      {"point size of zero", "PointSize=0,0.01",
       "--sweep 'PointSize=0,0.01': PointSize must be above zero (not 0)"},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", kSweepTicks);
  dir.Write("settings.toml", Settings(""));
  for (const BadSweep& bad : cases) {
    SCOPED_TRACE(bad.name);
    const Outcome run = dir.Replay(std::string("ticks.csv -s settings.toml --open buy --sweep '") +
                                   bad.request + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + bad.expected + " (see --help)\n");
  }
  const Outcome twice = dir.Replay(
      "ticks.csv -s settings.toml --open buy --sweep StepPoints=1,2 --sweep StepPoints=3");
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_EQ(twice.err,
            "tarnvex-replay: --sweep 'StepPoints=3': StepPoints is swept twice (see --help)\n");
}

}  // namespace
}  // namespace replay_test

namespace replay_test {
namespace {

// Bid and ask bars in one file: the ask path is the ask bars' own, so no
// spread is needed and a buy opens at the ask bar's open, not the bid's
// plus a spread.
TEST(ReplayBars, AskBarsGiveTheAskPath) {
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,ask_open,ask_high,ask_low,ask_close\n"
            "2024-03-01T09:00:00Z,100.00,100.10,99.90,100.05,100.07,100.15,99.95,100.10\n"
            "2024-03-01T09:01:00Z,100.05,100.20,100.00,100.10,100.10,100.25,100.05,100.19\n");
  dir.Write("settings.toml", Settings(""));
  for (const char* type : {"buy", "sell"}) {
    SCOPED_TRACE(type);
    const Outcome run =
        dir.Replay(std::string("bars.csv -s settings.toml --events - --open ") + type);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_EQ(rows.size(), 2u) << run.out;
    // A buy opens at the ask and closes at the bid; a sell the other way.
    EXPECT_NEAR(std::stod(rows[0][7]), std::string(type) == "buy" ? 100.07 : 100.00, 1e-9);
    EXPECT_NEAR(std::stod(rows[1][7]), std::string(type) == "buy" ? 100.10 : 100.19, 1e-9);
  }
}

}  // namespace
}  // namespace replay_test
