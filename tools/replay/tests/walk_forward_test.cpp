// tarnvex-replay --walk-forward on small files whose folds are worked out
// by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// One buy a day at 09:00 at the ask 100.00, no stop gap, a far target, the
// step ladder swept over 10 and 30 points. Two ways the day can go:
//   A: bids 100.25, 100.53, 100.47, 100.33, 99.80. Step 10 locks 100.20,
//      then 100.50, filled at 100.47: +47. Step 30 locks 100.30 at 100.53,
//      which 100.33 does not reach: filled at 99.80, -20.
//   B: bids 100.25, 100.19, 100.95, 100.90. Step 10 locks 100.20 at once
//      and is filled at 100.19: +19. Step 30 waits, locks 100.90 at 100.95
//      and is filled there: +90.
// Monday and Tuesday go as A, Wednesday and Thursday as B.
std::string Day(const std::string& date, std::span<const char* const> bids) {
  std::string rows = date + "T09:00:00Z,99.98,100.00\n";
  for (std::size_t i = 0; i < bids.size(); ++i) {
    // The ask is two points above the bid.
    char row[64];
    std::snprintf(row, sizeof row, "T09:00:0%zuZ,%s,%.2f\n", i + 1, bids[i],
                  std::stod(bids[i]) + 0.02);
    rows.append(date).append(row);
  }
  return rows;
}

constexpr const char* kA[] = {"100.25", "100.53", "100.47", "100.33", "99.80"};
constexpr const char* kB[] = {"100.25", "100.19", "100.95", "100.90"};

void WriteFourDays(const ScratchDir& dir) {
  dir.Write("ticks.csv", "time,bid,ask\n" + Day("2024-03-04", kA) + Day("2024-03-05", kA) +
                             Day("2024-03-06", kB) + Day("2024-03-07", kB));
  dir.Write("orders.csv",
            "time,type\n2024-03-04T09:00:00Z,buy\n2024-03-05T09:00:00Z,buy\n"
            "2024-03-06T09:00:00Z,buy\n2024-03-07T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings("StopGapPoints = 0\nTakeProfitPoints = 1000"));
}

struct FoldRow {
  const char* train_from;
  const char* test_from;
  const char* step;    // chosen
  double inSample;     // its total on the training window
  double outOfSample;  // and on the test window
  const char* rank;    // its place on the test window, of 2
  const char* changed;
};

struct WalkCase {
  const char* name;
  const char* request;
  std::vector<FoldRow> folds;
  double stitched;
  const char* changes;
};

TEST(ReplayWalkForward, TheInSampleBestIsNotTheOutOfSampleBest) {
  const std::vector<WalkCase> cases = {
      // Fold 2 trains on Tuesday (A: step 10 +47) and tests on Wednesday
      // (B), where step 10 makes +19 and step 30 +90: the in-sample best is
      // the worse out of sample. Fold 3 trains on Wednesday and turns to 30.
      {"rolling days",
       "1d:1d",
       {{"2024-03-04", "2024-03-05", "10", 47, 47, "1", "no"},
        {"2024-03-05", "2024-03-06", "10", 47, 19, "2", "no"},
        {"2024-03-06", "2024-03-07", "30", 90, 90, "1", "yes"}},
       47 + 19 + 90,
       "1"},
      // Two days of training: Tuesday and Wednesday give step 10 47 + 19 =
      // 66 and step 30 -20 + 90 = 70.
      {"rolling two days",
       "2d:1d",
       {{"2024-03-04", "2024-03-06", "10", 94, 19, "2", "no"},
        {"2024-03-05", "2024-03-07", "30", 70, 90, "1", "yes"}},
       19 + 90,
       "1"},
      // Anchored at Monday the second fold trains on three days: step 10
      // 47 + 47 + 19 = 113 against 30's -20 - 20 + 90 = 50.
      {"anchored",
       "2d:1d --anchored",
       {{"2024-03-04", "2024-03-06", "10", 94, 19, "2", "no"},
        {"2024-03-04", "2024-03-07", "10", 113, 19, "2", "no"}},
       19 + 19,
       "0"},
  };
  ScratchDir dir;
  WriteFourDays(dir);
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = dir.Replay(std::string("ticks.csv -s settings.toml -o orders.csv "
                                               "--sweep StepPoints=10,30 --csv wf.csv "
                                               "--walk-forward ") +
                                   c.request);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = CsvRows(ReadText(dir.Path("wf.csv")));
    // kind, fold, train_from, train_to, test_from, test_to, StepPoints,
    // in_sample_orders, in_sample_total, in_sample_per_day,
    // out_of_sample_orders, out_of_sample_total, out_of_sample_per_day,
    // out_of_sample_rank, out_of_sample_drawdown, choice_changed, ...
    ASSERT_GE(rows.size(), c.folds.size() + 1) << ReadText(dir.Path("wf.csv"));
    for (std::size_t f = 0; f < c.folds.size(); ++f) {
      SCOPED_TRACE("fold " + std::to_string(f + 1));
      const auto& row = rows[f];
      const FoldRow& fold = c.folds[f];
      ASSERT_EQ(row.size(), 21u);
      EXPECT_EQ(row[0], "fold");
      EXPECT_EQ(row[2], std::string(fold.train_from) + "T00:00:00.000Z");
      EXPECT_EQ(row[4], std::string(fold.test_from) + "T00:00:00.000Z");
      EXPECT_EQ(row[6], fold.step);
      EXPECT_NEAR(std::stod(row[8]), fold.inSample, 1e-6);
      EXPECT_EQ(row[10], "1");  // one order on the test day
      EXPECT_NEAR(std::stod(row[11]), fold.outOfSample, 1e-6);
      EXPECT_EQ(row[13], fold.rank);
      EXPECT_EQ(row[15], fold.changed);
    }
    const auto& total = rows[c.folds.size()];
    EXPECT_EQ(total[0], "total");
    EXPECT_NEAR(std::stod(total[11]), c.stitched, 1e-6);
    EXPECT_EQ(total[15], c.changes);
    // Then one equity row per order tested, by closing time.
    EXPECT_EQ(rows.size(), 2 * c.folds.size() + 1);
    EXPECT_EQ(rows.back()[0], "equity");
    EXPECT_NEAR(std::stod(rows.back()[19]), c.stitched, 1e-6);
    EXPECT_NE(run.out.find("The choice changed " + std::string(c.changes) +
                           (std::string(c.changes) == "1" ? " time" : " times")),
              std::string::npos)
        << run.out;
  }
}

// No look-ahead. Monday's buy opens at 100.00 and Monday ends at the bid
// 100.50; Tuesday's opens at 101.00 and Tuesday ends at 101.30; Wednesday
// ends the data at 100.60. Nothing closes them before the end. Trained on,
// each closes at the last price of its day (+50, +30); tested, Tuesday's
// buy is followed past its day to the end of the data (-40), and
// Wednesday's test counts no order (none opens on it).
TEST(ReplayWalkForward, TrainingClosesAtTheWindowsEndTestingFollowsToTheClose) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-04T09:00:00Z,99.98,100.00\n2024-03-04T10:00:00Z,100.50,100.52\n"
            "2024-03-05T09:00:00Z,100.98,101.00\n2024-03-05T10:00:00Z,101.30,101.32\n"
            "2024-03-06T09:00:00Z,100.00,100.02\n2024-03-06T10:00:00Z,100.60,100.62\n");
  dir.Write("orders.csv", "time,type\n2024-03-04T09:00:00Z,buy\n2024-03-05T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings("StepPoints = 1000\nTakeProfitPoints = 1000"));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --walk-forward 1d:1d --json wf.json --csv wf.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(ReadText(dir.Path("wf.csv")));
  // No axes: kind, fold, the four window bounds, then in_sample_orders (6),
  // in_sample_total (7), ..., out_of_sample_orders (9), out_of_sample_total
  // (10), ..., and for the equity time (15) and order (16).
  ASSERT_EQ(rows.size(), 4u);  // two folds, the total, one order tested
  EXPECT_EQ(rows[0][6], "1");
  EXPECT_NEAR(std::stod(rows[0][7]), 50, 1e-6);
  EXPECT_EQ(rows[0][9], "1");
  EXPECT_NEAR(std::stod(rows[0][10]), -40, 1e-6);
  EXPECT_NEAR(std::stod(rows[1][7]), 30, 1e-6);
  EXPECT_EQ(rows[1][9], "0");
  EXPECT_EQ(rows[1][10], "0");
  EXPECT_EQ(rows[2][0], "total");
  EXPECT_NEAR(std::stod(rows[2][10]), -40, 1e-6);
  // The order tested in fold 1 is order 2, closed at the end of the data.
  EXPECT_EQ(rows[3][0], "equity");
  EXPECT_EQ(rows[3][1], "1");
  EXPECT_EQ(rows[3][15], "2024-03-06T10:00:00.000Z");
  EXPECT_EQ(rows[3][16], "2");
  const std::string json = ReadText(dir.Path("wf.json"));
  EXPECT_NE(json.find(R"("train_from": "2024-03-04T00:00:00.000Z", )"
                      R"("train_to": "2024-03-05T00:00:00.000Z")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"time": "2024-03-06T10:00:00.000Z", "fold": 1, "order": 2, )"),
            std::string::npos)
      << json;
}

// The stitched equity marked to market sums the test windows price by
// price: an order of one test window still open in the next moves with
// that window's orders. Tuesday's buy (fold 1's test) opens at 100.00,
// Wednesday's (fold 2's) at 100.50; nothing closes them before the end.
// Their worth at the bid, and the sum:
//   Tue 09:00  -2            -2
//   Tue 10:00 +30           +30
//   Wed 09:00 +48, -2       +46   the peak
//   Wed 10:00 -10, -60      -70   a fall of 116, the deepest
//   Thu 09:00 +60, +10      +70
//   Thu 10:00 +40, -10      +30   the end of the data
// Each window alone falls 58 (Tuesday's buy, from +48 to -10) and 60
// (Wednesday's, from 0 to -60). The same orders replayed on the
// prices from Tuesday on give the same figures, the returns included, on
// the same days.
TEST(ReplayWalkForward, TheStitchedEquityIsTheTestWindowsSummedAtEveryPrice) {
  ScratchDir dir;
  const std::string fromTuesday =
      "2024-03-05T09:00:00Z,99.98,100.00\n2024-03-05T10:00:00Z,100.30,100.32\n"
      "2024-03-06T09:00:00Z,100.48,100.50\n2024-03-06T10:00:00Z,99.90,99.92\n"
      "2024-03-07T09:00:00Z,100.60,100.62\n2024-03-07T10:00:00Z,100.40,100.42\n";
  dir.Write("ticks.csv",
            "time,bid,ask\n2024-03-04T09:00:00Z,99.98,100.00\n"
            "2024-03-04T10:00:00Z,100.10,100.12\n" +
                fromTuesday);
  dir.Write("tuesday-on.csv", "time,bid,ask\n" + fromTuesday);
  dir.Write("orders.csv", "time,type\n2024-03-05T09:00:00Z,buy\n2024-03-06T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings("StepPoints = 1000\nTakeProfitPoints = 1000"));
  const std::string money = " -s settings.toml -o orders.csv --point-value 2 --balance 1000";
  const Outcome replay = dir.Replay("tuesday-on.csv" + money + " --json replay.json");
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  const auto alone = nlohmann::json::parse(ReadText(dir.Path("replay.json")))["runs"][0];
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome run = dir.Replay("ticks.csv" + money + " --walk-forward 1d:1d --json wf.json " +
                                   "--jobs " + jobs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto wf = nlohmann::json::parse(ReadText(dir.Path("wf.json")));
    const auto& stitched = wf["out_of_sample"];
    EXPECT_NEAR(stitched["max_drawdown_mtm_points"].get<double>(), 116, 1e-9);
    EXPECT_EQ(stitched["max_drawdown_mtm_start"], "2024-03-06T09:00:00.000Z");
    EXPECT_EQ(stitched["max_drawdown_mtm_end"], "2024-03-06T10:00:00.000Z");
    for (const char* figure :
         {"max_drawdown_mtm_points", "max_drawdown_mtm_start", "max_drawdown_mtm_end",
          "max_drawdown_mtm_money", "sharpe", "sortino", "cagr", "calmar"}) {
      SCOPED_TRACE(figure);
      EXPECT_FALSE(stitched[figure].is_null());
      EXPECT_EQ(stitched[figure], alone["statistics"][figure]);
    }
    // Each window's own figure is its orders' alone.
    EXPECT_NEAR(wf["folds"][0]["out_of_sample"]["max_drawdown_mtm_points"].get<double>(), 58, 1e-9);
    EXPECT_NE(run.out.find("profit factor 4.00, MTM drawdown 116.0\n"
                           "  in money: total +60.00, max drawdown 20.00, MTM drawdown 232.00\n"
                           "  on a balance of 1000.00: Sharpe "),
              std::string::npos)
        << run.out;
  }
}

// Daily windows over a weekend: Thursday goes as B, Friday as A, no prices
// on Saturday and Sunday, Monday as A and Tuesday as B. Fold 1 trains on
// Thursday (step 30, +90) and tests on Friday, where 30 makes -20 and 10
// +47. Fold 2's test day is Saturday, fold 3 lies on the weekend, fold 4
// trains on Sunday: all three are skipped and listed, and the run goes on.
// Fold 5 trains on Monday (step 10, +47) and tests on Tuesday (+19, where
// 30 makes +90): a change from fold 1, the fold before it that ran.
TEST(ReplayWalkForward, WindowsWithoutPricesAreSkippedAndListed) {
  ScratchDir dir;
  dir.Write("ticks.csv", "time,bid,ask\n" + Day("2024-03-07", kB) + Day("2024-03-08", kA) +
                             Day("2024-03-11", kA) + Day("2024-03-12", kB));
  dir.Write("orders.csv",
            "time,type\n2024-03-07T09:00:00Z,buy\n2024-03-08T09:00:00Z,buy\n"
            "2024-03-11T09:00:00Z,buy\n2024-03-12T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings("StopGapPoints = 0\nTakeProfitPoints = 1000"));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --sweep StepPoints=10,30 --walk-forward 1d:1d "
      "--csv wf.csv --json wf.json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> all;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) {
      all.push_back(line);
    }
    return all;
  }();
  ASSERT_EQ(lines.size(), 10u) << run.out;
  EXPECT_EQ(lines[0].rfind("Walk-forward: 5 folds (3 skipped: windows without prices), training "
                           "1d, test 1d, step 1d; 2 combinations",
                           0),
            0u)
      << run.out;
  const std::vector<std::pair<const char*, const char*>> table = {
      {"  1     2024-03-07", "30          +90.0 (1)"},
      {"  2     2024-03-08", "skipped: no prices in the test window"},
      {"  3     2024-03-09", "skipped: no prices in either window"},
      {"  4     2024-03-10", "skipped: no prices in the training window"},
      {"  5     2024-03-11", "10          +47.0 (1)"},
  };
  for (std::size_t f = 0; f < table.size(); ++f) {
    SCOPED_TRACE("fold " + std::to_string(f + 1));
    EXPECT_EQ(lines[2 + f].rfind(table[f].first, 0), 0u) << lines[2 + f];
    EXPECT_NE(lines[2 + f].find(table[f].second), std::string::npos) << lines[2 + f];
  }
  EXPECT_NE(lines[6].find("2 of 2    changed"), std::string::npos) << lines[6];
  EXPECT_EQ(lines[7].rfind("Out of sample, the test windows stitched: 2 orders, total -1.0", 0), 0u)
      << lines[7];
  EXPECT_EQ(lines[8], "Per day: -0.5 out of sample against +68.5 in sample (-0.01 of it)");
  EXPECT_EQ(lines[9], "The choice changed 1 time in 2 folds.");
  // The CSV lists the skipped folds by kind, with no orders in an empty
  // window and nothing in the other.
  const auto rows = CsvRows(ReadText(dir.Path("wf.csv")));
  ASSERT_EQ(rows.size(), 8u) << ReadText(dir.Path("wf.csv"));
  const std::vector<std::vector<std::string>> kinds = {
      {"fold", "1", "2024-03-07T00:00:00.000Z", "30", "1", "1"},
      {"skipped", "2", "2024-03-08T00:00:00.000Z", "", "", "0"},
      {"skipped", "3", "2024-03-09T00:00:00.000Z", "", "0", "0"},
      {"skipped", "4", "2024-03-10T00:00:00.000Z", "", "0", ""},
      {"fold", "5", "2024-03-11T00:00:00.000Z", "10", "1", "1"},
  };
  for (std::size_t f = 0; f < kinds.size(); ++f) {
    SCOPED_TRACE("CSV fold " + std::to_string(f + 1));
    const auto& row = rows[f];
    ASSERT_EQ(row.size(), 21u);
    // kind, fold, train_from, StepPoints, in_sample_orders,
    // out_of_sample_orders
    EXPECT_EQ((std::vector<std::string>{row[0], row[1], row[2], row[6], row[7], row[10]}),
              kinds[f]);
  }
  EXPECT_EQ(rows[5][0], "total");
  EXPECT_NEAR(std::stod(rows[5][11]), -1, 1e-6);
  EXPECT_EQ(rows[5][15], "1");
  EXPECT_EQ(rows[6][0], "equity");
  EXPECT_EQ(rows[7][1], "5");
  const std::string json = ReadText(dir.Path("wf.json"));
  for (const char* skipped :
       {R"("fold": 2, "train_from": "2024-03-08T00:00:00.000Z")",
        R"("settings": null, "skipped": "no prices in the test window"})",
        R"("settings": null, "skipped": "no prices in either window"})",
        R"("settings": null, "skipped": "no prices in the training window"})"}) {
    EXPECT_NE(json.find(skipped), std::string::npos) << skipped << "\n" << json;
  }
  EXPECT_NE(json.find(R"("training_days": 2, "test_days": 2)"), std::string::npos) << json;
}

TEST(ReplayWalkForward, OneAndEightJobsGiveTheSameBytes) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  // Enough combinations for the replays to run in waves.
  const std::string common = "'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" +
                             sample +
                             "/orders.csv' --sweep StepPoints=10:200:5 --sweep "
                             "MaxLossPoints=50,100,150 --walk-forward 3d:1d --rank-by expectancy "
                             "--no-progress ";
  const Outcome one = dir.Replay(common + "--jobs 1 --csv one.csv --json one.json");
  const Outcome eight = dir.Replay(common + "--jobs 8 --csv eight.csv --json eight.json");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(eight.exitCode, 0) << eight.err;
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(ReadText(dir.Path("one.csv")), ReadText(dir.Path("eight.csv")));
  EXPECT_EQ(ReadText(dir.Path("one.json")), ReadText(dir.Path("eight.json")));
  EXPECT_NE(one.out.find("Walk-forward: 2 folds"), std::string::npos) << one.out;
}

struct Usage {
  const char* name;
  const char* arguments;
  const char* expected;
};

TEST(ReplayWalkForward, BadRequestsAreOneLine) {
  ScratchDir dir;
  WriteFourDays(dir);
  // Prices every other day: every one-day test window after one is empty.
  dir.Write("gap.csv", "time,bid,ask\n" + Day("2024-03-04", kA) + Day("2024-03-06", kA) +
                           Day("2024-03-08", kB));
  dir.Write("bars.csv", "time,open,high,low,close\n2024-03-04T09:00:00Z,1,1,1,1\n");
  const std::vector<Usage> cases = {
      {"windows longer than the file", "ticks.csv --walk-forward 3d:2d",
       "--walk-forward '3d:2d': a fold takes 5 days from 2024-03-04, more than the price file's "
       "4 days (2024-03-04 to 2024-03-07)"},
      {"no fold with prices in both windows", "gap.csv --walk-forward 1d:1d:2d",
       "--walk-forward '1d:1d:2d': no fold has prices in both its training and its test window "
       "(2 folds from 2024-03-04 to 2024-03-08)"},
      {"overlapping tests", "ticks.csv --walk-forward 1d:2d:1d",
       "--walk-forward '1d:2d:1d': the step 1d is shorter than the test window 2d: the test "
       "windows would overlap and count orders twice"},
      {"not a duration", "ticks.csv --walk-forward 1y:1d",
       "--walk-forward '1y:1d': '1y' is not a duration: a whole number and d (days), w (weeks) "
       "or m (months), e.g. 90d"},
      {"anchored alone", "ticks.csv --anchored",
       "--anchored is a kind of --walk-forward: give --walk-forward TRAIN:TEST"},
      {"sharded",
       "ticks.csv --sweep StepPoints=10,30 --walk-forward 1d:1d --shard 1/2 --json p.json",
       "--shard shares out a sweep's combinations; a walk-forward runs in one process"},
      {"every path", "bars.csv --spread 1 --path all --walk-forward 1d:1d",
       "--walk-forward chooses on one path: give one --path, not all"},
      {"events", "ticks.csv --walk-forward 1d:1d --events e.csv",
       "--events and --chart show one replay; a walk-forward writes --csv or --json"},
      {"too many replays",
       "ticks.csv --walk-forward 1d:1d --sweep StepPoints=1:1000:1 --sweep MaxLossPoints=1:400:1",
       "--walk-forward: 3 folds of 400000 combinations are more than 1000000 replays of each "
       "window"},
  };
  for (const Usage& usage : cases) {
    SCOPED_TRACE(usage.name);
    const Outcome run =
        dir.Replay("-s settings.toml -o orders.csv " + std::string(usage.arguments));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + usage.expected + " (see --help)\n");
  }
  const Outcome pipe = dir.Run("cd '" + dir.Path("") +
                               "' && cat ticks.csv | '" REPLAY_TOOL
                               "' /dev/stdin -s settings.toml -o orders.csv --walk-forward 1d:1d");
  EXPECT_EQ(pipe.exitCode, 2);
  EXPECT_EQ(
      pipe.err,
      "tarnvex-replay: --walk-forward reads the price file more than once, its days first: give a "
      "file, not a pipe (see --help)\n");
}

}  // namespace
}  // namespace replay_test
