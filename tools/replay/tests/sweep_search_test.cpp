// tarnvex-replay sweeps ranked by other figures, drawn at random, and
// shared out in parts that merge into what one process gives.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// Drives the replay tool through its command line and checks exit codes, printed text and written
// files, mostly by exact comparison. Each test builds a string of options, runs it in a ScratchDir
// and reads results back from there; the sample inputs come from the directory REPLAY_SAMPLE_DIR
// names. The shard tests first write parts with --shard and --json, then hand the files to merge,
// so the runs that make parts must succeed before a merge means anything. The search tests cover
// refused requests, seeded draws and neighbour figures. Runs that should be refused must also
// leave no output file behind.
std::string SampleDir() { return REPLAY_SAMPLE_DIR; }

// Paths are put in single quotes because the result is pasted into a command line. The string ends
// in a space, so callers append further options directly; keep that space when adding to it.
std::string SampleSweep(const std::string& prices, const std::string& settings) {
  return "'" + SampleDir() + "/" + prices + "' -s '" + SampleDir() + "/" + settings + "' -o '" +
         SampleDir() + "/orders.csv' --no-progress ";
}

// One sweep to run whole and in parts; `sweep` holds the input files and options that every run of
// the case shares, without --shard or output files.
struct ShardCase {
  const char* name;
  std::string sweep;
};

// The sweep run by one process and in four parts, each on another number
// of threads and merged in another order, gives the same table, CSV and
// JSON, byte for byte.
TEST(ReplayShards, FourPartsMergedGiveWhatOneProcessGives) {
  const std::vector<ShardCase> cases = {
      {"ticks, a grid ranked by profit factor with neighbours",
       SampleSweep("ticks.csv", "step.toml") +
           "--sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 --sweep StopGapPoints=5,10,20 "
           "--rank-by profit-factor --neighbours --min-orders 8 --top 50"},
      {"bars on every path, drawn at random, in money",
       SampleSweep("bars-1m.csv", "stealth.toml") +
           "--sweep StepPoints=30:200:5 --sweep MaxLossPoints=50:150:25 --path all --search random "
           "--budget 23 --seed 11 --point-value 10 --currency EUR --neighbours --rank-by "
           "recovery"},
      {"the broker's limits", SampleSweep("ticks.csv", "fibonacci.toml") +
                                  "--sweep StopGapPoints=0:40:5 --min-stop-distance 5 "
                                  "--slippage 1 --commission 0.5 --rank-by drawdown"},
      {"a grid ranked by SQN", SampleSweep("ticks.csv", "step.toml") +
                                   "--sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 "
                                   "--rank-by sqn --neighbours"},
  };
  for (const ShardCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Outcome one = dir.Replay(c.sweep + " --csv one.csv --json one.json");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const char* jobs[] = {"1", "2", "3", "8"};
    for (int k = 1; k <= 4; ++k) {
      const std::string part = "part" + std::to_string(k) + ".json";
      const Outcome run = dir.Replay(c.sweep + " --shard " + std::to_string(k) + "/4 --json " +
                                     part + " --jobs " + jobs[k - 1]);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out.rfind("Part " + std::to_string(k) + " of 4: ", 0), 0u) << run.out;
    }
    const Outcome merged = dir.Replay(
        "merge part3.json part1.json part4.json part2.json --csv merged.csv --json merged.json "
        "--top " +
        std::string(c.sweep.find("--top 50") != std::string::npos ? "50" : "20"));
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out);
    EXPECT_EQ(ReadText(dir.Path("merged.csv")), ReadText(dir.Path("one.csv")));
    EXPECT_EQ(ReadText(dir.Path("merged.json")), ReadText(dir.Path("one.json")));
    EXPECT_FALSE(ReadText(dir.Path("one.csv")).empty());
  }
}

// One merge command: `parts` is the list of files as typed after "merge". `expected` is the
// message without the "tarnvex-replay: " in front and the hint to --help behind, which the loop
// adds.
struct MergeCase {
  const char* name;
  const char* parts;
  int exitCode;
  const char* expected;
};

// Ranked by SQN, the CSV's rows go from the highest SQN down, rows without
// one (fewer than two orders) last.
TEST(ReplaySweepSearch, RankedBySqnTheHighestFirst) {
  ScratchDir dir;
  const Outcome run = dir.Replay(SampleSweep("ticks.csv", "step.toml") +
                                 "--sweep StepPoints=10:200:10 --rank-by sqn --csv ranked.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("ranked by SQN"), std::string::npos) << run.out;
  const std::string csv = ReadText(dir.Path("ranked.csv"));
  const std::string header = csv.substr(0, csv.find('\n'));
  ASSERT_EQ(header.substr(header.size() - 116),
            "commission_points,sqn,max_drawdown_mtm_points,max_drawdown_mtm_start,"
            "max_drawdown_mtm_end,sharpe,sortino,cagr,calmar")
      << header;
  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 20u);
  double previous = std::numeric_limits<double>::infinity();
  std::size_t ranked = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 30u);
    if (rows[r][22].empty()) {
      previous = -std::numeric_limits<double>::infinity();
      continue;
    }
    const double sqn = std::stod(rows[r][22]);
    EXPECT_LE(sqn, previous) << "rank " << r + 1;
    previous = sqn;
    ++ranked;
  }
  EXPECT_GT(ranked, 1u);
}

TEST(ReplayShards, MergeRefusesPartsThatAreNotOneSweepOnce) {
  ScratchDir dir;
  const std::string sweep = SampleSweep("ticks.csv", "step.toml") +
                            "--sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 ";
  const auto part = [&](const std::string& extra, const std::string& shard,
                        const std::string& file) {
    const Outcome run = dir.Replay(sweep + extra + " --shard " + shard + " --json " + file);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  };
  part("", "1/3", "a1.json");
  part("", "2/3", "a2.json");
  part("", "3/3", "a3.json");
  part("--sweep StopGapPoints=10,20", "2/3", "axes.json");
  part("--rank-by win-rate", "2/3", "ranked.json");
  part("--commission 1", "2/3", "broker.json");
  part("--max-hold 2h", "2/3", "held.json");
  part("", "2/4", "four.json");
  // The same orders and settings but other prices: a copy with its last
  // tick changed.
  std::string prices = ReadText(SampleDir() + "/ticks.csv");
  prices.insert(prices.rfind(',') + 1, "1");
  dir.Write("prices.csv", prices);
  const Outcome other =
      dir.Replay("prices.csv -s '" + SampleDir() + "/step.toml' -o '" + SampleDir() +
                 "/orders.csv' --sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 --shard 2/3 "
                 "--json prices.json");
  ASSERT_EQ(other.exitCode, 0) << other.err;
  dir.Write("orders.csv", "time,type\n2024-03-07T10:00:00Z,buy\n");
  const Outcome orders = dir.Replay("'" + SampleDir() + "/ticks.csv' -s '" + SampleDir() +
                                    "/step.toml' -o orders.csv --sweep StepPoints=30:90:10 "
                                    "--sweep UseTrailing=0,1 --shard 2/3 --json orders.json");
  ASSERT_EQ(orders.exitCode, 0) << orders.err;
  dir.Write("edited.json", [&] {
    std::string text = ReadText(dir.Path("a2.json"));
    text.replace(text.find(R"("orders": ")") + 11, 1,
                 text[text.find(R"("orders": ")") + 11] == '0' ? "1" : "0");
    return text;
  }());
  dir.Write("text.json", "combination,total\n");
  dir.Write("junk.json", "{\"tarnvex_replay_part\": 5, ]");
  dir.Write("old.json", [&] {
    std::string text = ReadText(dir.Path("a2.json"));
    const std::string format = R"("tarnvex_replay_part": 5)";
    return text.replace(text.find(format), format.size(), R"("tarnvex_replay_part": 4)");
  }());
  dir.Write("cut.json", ReadText(dir.Path("a2.json")).substr(0, 300));
  const std::vector<MergeCase> cases = {
      {"one missing", "a1.json a3.json", 2, "merge: part 2 of 3 is missing"},
      {"two missing", "a2.json", 2, "merge: parts 1 and 3 of 3 are missing"},
      {"one twice", "a1.json a2.json a2.json a3.json", 2,
       "merge: part 2 of 3 is given twice: a2.json and a2.json"},
      {"other values", "a1.json axes.json a3.json", 2,
       "merge: axes.json is a part of another sweep than a1.json: the swept settings or values "
       "differ"},
      {"other ranking", "a1.json ranked.json a3.json", 2,
       "merge: ranked.json is a part of another sweep than a1.json: the options differ (paths, "
       "spread, broker, exits, search, ranking or money)"},
      {"other broker", "a1.json broker.json a3.json", 2,
       "merge: broker.json is a part of another sweep than a1.json: the options differ (paths, "
       "spread, broker, exits, search, ranking or money)"},
      {"other exits", "a1.json held.json a3.json", 2,
       "merge: held.json is a part of another sweep than a1.json: the options differ (paths, "
       "spread, broker, exits, search, ranking or money)"},
      {"other prices", "a1.json prices.json a3.json", 2,
       "merge: prices.json is a part of another sweep than a1.json: the price file differs"},
      {"other orders", "a1.json orders.json a3.json", 2,
       "merge: orders.json is a part of another sweep than a1.json: the orders differ"},
      {"other count of parts", "a1.json four.json a3.json", 2,
       "merge: four.json is one of 4 parts, a1.json one of 3"},
      {"not JSON", "a1.json text.json", 1,
       "text.json: not a part of a sweep written with --shard: it does not begin as a part does, "
       "with {\"tarnvex_replay_part\": 5"},
      {"of the older format", "a1.json old.json a3.json", 1,
       "old.json: it is a part of format 4, written by an older tarnvex-replay; this one merges "
       "parts of format 5 only: write the parts again with it"},
      {"cut short", "a1.json cut.json a3.json", 1,
       "cut.json: not a part of a sweep written with --shard: it is not JSON: it ends early (cut "
       "short?)"},
      {"not JSON after its start", "a1.json junk.json a3.json", 1,
       "junk.json: not a part of a sweep written with --shard: it is not JSON (at byte 28)"},
      {"edited", "a1.json edited.json a3.json", 1,
       "edited.json: not a part of a sweep written with --shard: its fingerprint does not match "
       "its parts (was it edited?)"},
      {"no such file", "a1.json gone.json", 1, "gone.json: cannot open: No such file or directory"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = dir.Replay(std::string("merge ") + c.parts + " --csv out.csv");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + c.expected +
                           (c.exitCode == 2 ? " (see --help)" : "") + "\n");
    EXPECT_FALSE(Exists(dir.Path("out.csv")));
  }
  EXPECT_EQ(dir.Replay("merge a1.json a2.json a3.json --csv out.csv").exitCode, 0);
}

// One replacement in the text of a part. As only the first match is replaced, `from` must be long
// enough to hit the intended field first.
struct Edit {
  const char* name;
  std::string from, to;  // the first `from` of the part becomes `to`
  std::string message;   // after "FILE: not a part of a sweep written with --shard: "
};

// A part carries a digest of everything it holds: a copy with any field
// edited (its number, a row, a figure, a swept value, its shape) is
// refused, naming it, however well formed it stays; the part as written
// still merges.
TEST(ReplayShards, MergeRefusesAPartWhoseContentWasEdited) {
  ScratchDir dir;
  const std::string sweep = SampleSweep("ticks.csv", "step.toml") +
                            "--sweep StepPoints=30:90:10 --sweep StopGapPoints=5:50:5 --search "
                            "random --budget 9 --seed 7 --point-value 10 --currency EUR ";
  for (const char* k : {"1", "2", "3"}) {
    const Outcome run = dir.Replay(sweep + "--shard " + k + "/3 --json p" + k + ".json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string part = ReadText(dir.Path("p2.json"));
  const auto row = [&](int n) {
    std::size_t at = part.find("{\"combination\": ");
    for (int i = 0; i < n; ++i) {
      at = part.find("{\"combination\": ", at + 1);
    }
    return part.substr(at, part.find('\n', at) - at);
  };
  const std::string digest = "its digest does not match its content (was it edited?)";
  const std::vector<Edit> edits = {
      {"its number", "\"part\": 2,", "\"part\": 1,", digest},
      {"its digest", R"("digest": ")", R"("digest": "0)", digest},
      {"a row's combination", "{\"combination\": 24,", "{\"combination\": 14,", digest},
      {"a total", "[[8, 0, 0, 4, 4, 0, -", "[[8, 0, 0, 4, 4, 0, -1", digest},
      {"a count of orders", "[[8, 0, 0, 4, 4,", "[[9, 0, 0, 4, 4,", digest},
      {"an unset figure set", "null", "1", digest},
      {"a swept value", "\"values\": [30,", "\"values\": [31,", digest},
      {"the seed", "\"seed\": 7,", "\"seed\": 8,", digest},
      {"the currency", "\"EUR\"", "\"USD\"", digest},
      {"the point value", "\"point_value\": 10", "\"point_value\": 100", digest},
      {"the ranking", R"("by": "total")", R"("by": "drawdown")", digest},
      {"the least orders", "\"min_orders\": 0", "\"min_orders\": 3", digest},
      {"the neighbours", "\"neighbours\": false", "\"neighbours\": true", digest},
      {"a row dropped", row(1) + "\n", "", digest},
      {"a row twice", row(0) + "\n", row(0) + "\n" + row(0) + "\n", digest},
      {"the grid", "\"grid\": 70,", "\"grid\": 71,",
       "its 9 combinations of 71 are not those of its axes"},
      {"the combinations", "\"combinations\": 9,", "\"combinations\": 8,", digest},
      {"the sweep's hashes", R"("settings": "1)", R"("settings": "2)",
       "its fingerprint does not match its parts (was it edited?)"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string text = part;
    const std::size_t at = text.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    text.replace(at, edit.from.size(), edit.to);
    dir.Write("edited.json", text);
    const Outcome run = dir.Replay("merge p1.json edited.json p3.json --csv out.csv");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tarnvex-replay: edited.json: not a part of a sweep written with --shard: " +
                           edit.message + "\n");
    EXPECT_FALSE(Exists(dir.Path("out.csv")));
  }
  const Outcome merged = dir.Replay("merge p3.json p2.json p1.json");
  EXPECT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_NE(merged.out.find("Sweep: 9 combinations drawn at random from 70 (seed 7)"),
            std::string::npos)
      << merged.out;
}

// `arguments` is appended to a fixed command with prices, settings and one buy; `expected` is the
// message between the tool's name and the hint to --help.
struct Usage {
  const char* name;
  const char* arguments;
  const char* expected;
};

TEST(ReplaySweepSearch, RequestsThatDoNotFitAreNamed) {
  const std::vector<Usage> cases = {
      {"unknown figure", "--sweep StepPoints=1,2 --rank-by luck",
       "--rank-by: 'luck' is none of total, profit-factor, expectancy, drawdown, recovery, "
       "win-rate, sqn, drawdown-mtm, sharpe, sortino, cagr, calmar"},
      {"returns without a balance", "--sweep StepPoints=1,2 --rank-by sharpe --point-value 1",
       "--rank-by sharpe ranks the returns on a --balance: give it too"},
      {"a balance in parts", "--sweep StepPoints=1,2 --point-value 1 --balance 100 --shard 1/2",
       "--balance does not go with --shard (a part holds no returns): run the sweep in one "
       "process"},
      {"ranking without a sweep", "--rank-by total",
       "--rank-by applies to the combinations of a sweep; give --sweep"},
      {"neighbours without a sweep", "--neighbours",
       "--neighbours applies to the combinations of a sweep; give --sweep"},
      {"negative orders", "--sweep StepPoints=1,2 --min-orders -1",
       "--min-orders -1: the number of orders is 0 or more"},
      {"unknown search", "--sweep StepPoints=1,2 --search annealing",
       "--search: 'annealing' is none of grid, random"},
      {"random without budget", "--sweep StepPoints=1,2 --search random",
       "--search random draws --budget N combinations: give the budget"},
      {"budget of the grid", "--sweep StepPoints=1,2 --budget 3",
       "--budget and --seed draw combinations at random: give --search random"},
      {"budget of zero", "--sweep StepPoints=1,2 --search random --budget 0",
       "--budget '0': give 1 to 1000000 combinations"},
      {"shard beyond the parts", "--sweep StepPoints=1,2 --shard 3/2 --json p.json",
       "--shard '3/2': the part K is 1 to 2"},
      {"shard zero", "--sweep StepPoints=1,2 --shard 0/2 --json p.json",
       "--shard '0/2': the part K is 1 to 2"},
      {"shard no parts", "--sweep StepPoints=1,2 --shard 1/0 --json p.json",
       "--shard '1/0': give 1 to 1000000 parts"},
      {"shard not K/N", "--sweep StepPoints=1,2 --shard 2 --json p.json",
       "--shard '2': expected K/N, part K of N parts, e.g. 2/4"},
      {"shard without a part file", "--sweep StepPoints=1,2 --shard 1/2",
       "--shard writes its part with --json PART.json; merge writes the ranking"},
      {"shard with a CSV", "--sweep StepPoints=1,2 --shard 1/2 --json p.json --csv p.csv",
       "--shard writes its part with --json PART.json; merge writes the ranking"},
      {"more parts than combinations", "--sweep StepPoints=1,2 --shard 1/3 --json p.json",
       "--shard '1/3': the sweep has 2 combinations, fewer than the parts"},
      {"shard without a sweep", "--shard 1/2 --json p.json",
       "--shard applies to the combinations of a sweep; give --sweep"},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", "time,bid,ask\n2024-03-01T09:00:00Z,99.98,100.00\n");
  dir.Write("settings.toml", Settings(""));
  for (const Usage& usage : cases) {
    SCOPED_TRACE(usage.name);
    const Outcome run =
        dir.Replay("ticks.csv -s settings.toml --open buy " + std::string(usage.arguments));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + usage.expected + " (see --help)\n");
    EXPECT_FALSE(Exists(dir.Path("p.json")));
  }
  const Outcome pipe = dir.Run("cd '" + dir.Path("") +
                               "' && cat ticks.csv | '" REPLAY_TOOL
                               "' /dev/stdin -s settings.toml --open buy --sweep StepPoints=1,2 "
                               "--shard 1/2 --json p.json");
  EXPECT_EQ(pipe.exitCode, 2);
  EXPECT_EQ(pipe.err,
            "tarnvex-replay: --shard: the parts of a sweep are told apart by the contents of the "
            "price file, so it must be a file, not a pipe (see --help)\n");
}

// The same seed draws the same combinations on any number of threads; the
// draws come from a grid far larger than a grid search may replay.
TEST(ReplaySweepSearch, TheSameSeedDrawsTheSameCombinations) {
  ScratchDir dir;
  // Each axis has 100000 values, so the grid has 100000 * 100000 = 10000000000 combinations, of
  // which only 12 are replayed.
  const std::string sweep = SampleSweep("ticks.csv", "stealth.toml") +
                            "--sweep StepPoints=1:100000:1 --sweep MaxLossPoints=1:100000:1 "
                            "--search random --budget 12 ";
  const Outcome a = dir.Replay(sweep + "--seed 5 --jobs 1 --csv a.csv");
  const Outcome b = dir.Replay(sweep + "--seed 5 --jobs 8 --csv b.csv");
  // Another seed with everything else equal; its CSV must differ, or the seed would have no effect
  // and the equality of the first two runs would prove little.
  const Outcome c = dir.Replay(sweep + "--seed 6 --csv c.csv");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(ReadText(dir.Path("a.csv")), ReadText(dir.Path("b.csv")));
  EXPECT_NE(ReadText(dir.Path("a.csv")), ReadText(dir.Path("c.csv")));
  // CsvRows does not count the header, so 12 draws make 12 rows; a combination lost on the way
  // would show here.
  EXPECT_EQ(CsvRows(ReadText(dir.Path("a.csv"))).size(), 12u);
  EXPECT_EQ(a.out.rfind("Sweep: 12 combinations drawn at random from 10000000000 (seed 5); "
                        "ranked by total points\n",
                        0),
            0u)
      << a.out;
  // A grid that large is refused to a grid search.
  const Outcome grid = dir.Replay(SampleSweep("ticks.csv", "stealth.toml") +
                                  "--sweep StepPoints=1:100000:1 --sweep MaxLossPoints=1:100000:1");
  // The same two axes without --search random ask for all 10000000000 combinations, far beyond the
  // limit of 1000000. In the random search the budget bounds the work, not the grid.
  EXPECT_EQ(grid.exitCode, 2);
  EXPECT_EQ(grid.err,
            "tarnvex-replay: the sweep has more than 1000000 combinations (see --help)\n");
}

// The one buy of the sweep fixture sees the bids 100.25, 100.53, 100.47,
// 100.33, 99.80: StepPoints 10 makes +47, 20 and 40 +33, 30 -20. Ranked
// by drawdown the three winners tie at 0 in sweep order; beside each, its
// neighbours on the one axis.
TEST(ReplaySweepSearch, RankedByDrawdownWithTheNeighbours) {
  ScratchDir dir;
  // The buy opens at the first ask, 100.00, and its gain is read from the bids, so the best tick,
  // 100.53, stands for 53 points of 0.01.
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,99.98,100.00\n"
            "2024-03-01T09:00:01Z,100.25,100.27\n"
            "2024-03-01T09:00:02Z,100.53,100.55\n"
            "2024-03-01T09:00:03Z,100.47,100.49\n"
            "2024-03-01T09:00:04Z,100.33,100.35\n"
            "2024-03-01T09:00:05Z,99.80,99.82\n");
  // The take profit of 1000 points is far above the best gain of 53 and so never closes the order.
  // The results fit a stop at the highest multiple of the step reached: at 53 points, step 10
  // gives 50 and closes at 47; steps 20 and 40 give 40 and close at 33; step 30 gives 30, which 33
  // does not touch, so the order runs on to -20.
  dir.Write("settings.toml", Settings("StopGapPoints = 0\nTakeProfitPoints = 1000"));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --sweep StepPoints=10:40:10 --rank-by drawdown "
      "--neighbours --csv ranking.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(ReadText(dir.Path("ranking.csv")));
  // Must be fatal, because the loop below uses the row number as an index into the four expected
  // entries.
  ASSERT_EQ(rows.size(), 4u);
  // rank, StepPoints, then the neighbours: how many, the worst and the
  // median drawdown (the drawdowns: 0, 0, 20, 0 for 10, 20, 30, 40).
  struct Expected {
    const char* rank;
    const char* step;
    const char* count;
    double worst, median;
  };
  // Step 10 has only 20 beside it, with drawdown 0. Step 20 lies between 10 and 30, with 0 and 20:
  // the worst is 20, and the median of two takes the worse, also 20. Step 40 has only 30, hence 20
  // twice, and step 30 has two neighbours at 0.
  const std::vector<Expected> expected = {
      {"1", "10", "1", 0, 0},
      {"2", "20", "2", 20, 20},
      {"3", "40", "1", 20, 20},
      {"4", "30", "2", 0, 0},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("rank " + std::to_string(i + 1));
    const auto& row = rows[i];
    // Guards the indices counted from the end: on a row of fewer than three fields, size() - 3
    // would wrap around to a huge number.
    ASSERT_GE(row.size(), 5u);
    EXPECT_EQ(row[0], expected[i].rank);
    EXPECT_EQ(row[1], expected[i].step);
    // The neighbours fill the last three columns, so they are counted from the end and the test
    // need not know how many figures stand between.
    EXPECT_EQ(row[row.size() - 3], expected[i].count);
    // Compared as numbers within a small tolerance, so the test does not depend on how many
    // decimals the CSV prints.
    EXPECT_NEAR(std::stod(row[row.size() - 2]), expected[i].worst, 1e-6);
    EXPECT_NEAR(std::stod(row.back()), expected[i].median, 1e-6);
  }
  EXPECT_NE(run.out.find("Sweep: 4 combinations; ranked by drawdown, the smallest first\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("neighbours: worst, median"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace replay_test
