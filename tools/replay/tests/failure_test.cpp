// tarnvex-replay attacked: bad files, bad command lines, outputs pointed at
// odd places, signals. Every failure is one line with the right status, and
// no input, pre-existing output or temporary file is harmed or left behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

constexpr const char* kTicks =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.31,100.33\n"
    "2024-03-01T09:00:02Z,100.20,100.22\n";
constexpr const char* kOrders = "time,type\n2024-03-01T09:00:00Z,buy\n";
constexpr const char* kOld = "what was there before\n";

struct Attack {
  const char* name;
  std::string arguments;  // after "ticks.csv -s settings.toml"
  int status;
  std::string message;                      // a piece of standard error; empty: none expected
  std::vector<std::string> untouched = {};  // files that keep their bytes
  std::string prices = kTicks;              // the price file's bytes
  std::string out = {};                     // a piece of standard output (a run that works)
};

// Forty ticks a second apart, without a header, newest or oldest first;
// with the third and fourth rows swapped, one is out of place.
std::string SecondTicks(bool newestFirst, bool swapped) {
  std::vector<int> seconds;
  for (int s = 1; s <= 40; ++s) {
    seconds.push_back(s);
  }
  if (newestFirst) {
    std::reverse(seconds.begin(), seconds.end());
  }
  if (swapped) {
    std::swap(seconds[2], seconds[3]);
  }
  std::string text;
  for (const int s : seconds) {
    std::string two = std::to_string(s);
    two.insert(0, 2 - two.size(), '0');
    text.append("2024-03-07T09:00:").append(two).append("Z,100.").append(two).append(",100.");
    text.append(std::to_string(s + 50)).append("\n");
  }
  return text;
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Names of temporary files the tool left in the directory.
std::vector<std::string> Leftovers(const ScratchDir& dir) {
  std::vector<std::string> left;
  DIR* folder = ::opendir(dir.Path("").c_str());
  if (folder == nullptr) {
    return {"cannot list the directory"};
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.find(".tarnvex-") != std::string::npos || name.find(".tmp") != std::string::npos) {
      left.push_back(name);
    }
  }
  ::closedir(folder);
  return left;
}

// Pieces of a command line or a message, a blank between each.
std::string Words(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    if (!out.empty()) {
      out += ' ';
    }
    out += piece;
  }
  return out;
}

TEST(ReplayFailures, EachAttackFailsCleanlyOrIsHandled) {
  const std::string longName(250, 'n');
  const std::string hugeField(10 << 20, '7');
  const std::vector<Attack> attacks = {
      // Outputs that are inputs, or each other.
      {"events over the prices",
       "--open buy --events ticks.csv",
       2,
       "--events ticks.csv is the price file ticks.csv",
       {"ticks.csv"}},
      {"json over the orders",
       "-o orders.csv --json orders.csv",
       2,
       "--json orders.csv is the orders file orders.csv",
       {"orders.csv"}},
      {"chart over the settings",
       "--open buy --chart settings.toml",
       2,
       "--chart settings.toml is the settings file",
       {"settings.toml"}},
      {"sweep csv over the prices",
       "--open buy --sweep StepPoints=10,20 --csv ./ticks.csv",
       2,
       "is the price file",
       {"ticks.csv"}},
      {"hard link to the prices",
       "--open buy --events link.csv",
       2,
       "is the price file",
       {"ticks.csv"}},
      {"two outputs in one file",
       "--open buy --events out.txt --json out.txt",
       2,
       "--events out.txt and --json out.txt are the same file",
       {"out.txt"}},
      // Outputs in odd places.
      {"an output in a missing folder", "--open buy --events missing/e.csv", 1,
       "missing/e.csv: cannot write --events: No such file or directory"},
      {"an output that is a folder", "--open buy --events folder", 1,
       "folder: cannot write --events: it is a folder"},
      {"a name as long as the file system allows", "--open buy --events " + longName, 0, ""},
      {"a link to a regular file", "--open buy --events link-to-out.csv", 0, ""},
      {"a pipe", "--open buy --events fifo", 0, ""},
      {"standard output full", "--open buy > /dev/full", 1,
       "standard output: cannot write: No space left on device"},
      {"json to a full standard output", "--open buy --json - > /dev/full", 1,
       "cannot write: No space left on device"},
      {"standard output closed", "--open buy >&-", 1, "standard output: cannot write"},
      // Bad command lines: exit 2, one line, a pointer to --help.
      {"an unknown option", "--open buy --bogus", 2, "--bogus (see --help)"},
      {"a setting that is not a number", "--open buy --StepPoints abc", 2, "abc (see --help)"},
      {"orders twice", "--open buy -o orders.csv", 2, "--orders excludes --open (see --help)"},
      {"a setting that is NaN", "--open buy --StepPoints nan", 2,
       "--StepPoints: StepPoints must be a finite number (see --help)"},
      {"a PointSize of 0", "--open buy --PointSize 0", 2, "PointSize must be above zero"},
      {"a NaN spread", "--open buy --spread nan", 2, "--spread nan: the spread is a finite"},
      {"a negative spread", "--open buy --spread -1", 2, "--spread -1:"},
      {"a negative chart size", "--open buy --chart-orders -1", 2, "--chart-orders -1:"},
      {"far too many jobs", "--open buy --jobs 100000", 2, "--jobs 100000: give 1 to"},
      {"a sweep too large", "--open buy --sweep StepPoints=1:1000:1 --sweep StopGapPoints=1:1001:1",
       2, "more than 1000000 combinations"},
      // Bad files: exit 1, FILE:LINE:COLUMN, the problem in the user's terms.
      {"decimal commas",
       "--open buy",
       1,
       "ticks.csv:2:30: the row has 5 fields, the header 3: are these decimal commas?",
       {},
       "time,bid,ask\n2024-03-07T00:00:00Z,1,08493,1,08509\n"},
      {"a number out of range",
       "--open buy",
       1,
       "ticks.csv:2:22: the bid '1e309' is out of range",
       {},
       "time,bid,ask\n2024-03-07T00:00:00Z,1e309,1\n"},
      {"a NUL in a field",
       "--open buy",
       1,
       "ticks.csv:2:26: the ask '1.2\\x00x' is not a number (--skip-bad-rows leaves such rows out)",
       {},
       std::string("time,bid,ask\n2024-03-07T00:00:00Z,1.1,1.2\0x\n", 44)},
      {"a control byte in the header",
       "--open buy",
       1,
       "unknown column layout (when, pr\\x01ice)",
       {},
       "when,pr\x01ice\n"},
      {"UTF-16",
       "--open buy",
       1,
       "ticks.csv:1:1: the file is UTF-16 text",
       {},
       std::string("\xFF\xFEt\0i\0m\0e\0", 10)},
      {"lone CR line ends",
       "--open buy",
       1,
       "ticks.csv:1:13: the lines end in a lone CR",
       {},
       "time,bid,ask\r2024-03-07T00:00:00Z,1,2\r"},
      {"a quoted field holding a comma",
       "--open buy",
       1,
       "ticks.csv:2:23: the bid '1,08' is not a number (a comma in a number separates "
       "thousands",
       {},
       "time,bid,ask\n2024-03-07T00:00:00Z,\"1,08\",1\n"},
      // Files once read wrong with exit 0: now read right, or refused.
      {"a headerless first row holding text, named by --columns",
       "--open buy --columns -,-,time,bid,ask,- --PointSize 0.0001 --events -",
       0,
       "",
       {},
       "284314832,EUR/USD,2007-01-01 20:00:38,1.3232,1.3237,D\n"
       "284314833,EUR/USD,2007-01-01 20:00:39,1.3240,1.3245,D\n",
       "2007-01-01T20:00:38.000Z,open,,,1.3237,"},
      {"a whole number among decimal commas, --decimal-comma",
       "--open sell --decimal-comma --events -",
       0,
       "",
       {},
       "time;bid;ask\n2024-03-07T00:00:00Z;1.235;1.235,50\n2024-03-07T00:00:01Z;1.236;1.236,50\n",
       "2024-03-07T00:00:00.000Z,open,,,1235,"},
      {"a whole number among decimal commas the first rows show",
       "--open sell --events -",
       0,
       "",
       {},
       "time;bid;ask\n2024-03-07T00:00:00Z;1.235;1.235,50\n2024-03-07T00:00:01Z;1.236;1.236,50\n",
       "2024-03-07T00:00:00.000Z,open,,,1235,"},
      {"points not in groups of three among decimal commas",
       "--open sell --decimal-comma",
       1,
       "ticks.csv:2:22: the bid '1.23' is not a number (the prices take decimal commas, "
       "--decimal-comma: 1234,56 or 1.234,56)",
       {},
       "time;bid;ask\n2024-03-07T00:00:00Z;1.23;1.235,50\n"},
      {"newest first with a row out of place, --skip-bad-rows",
       "--open buy --skip-bad-rows --summary-only",
       0,
       "left out 1 bad row of ticks.csv (--skip-bad-rows):\n  ticks.csv:5:1: the time "
       "'2024-03-07T09:00:38Z' goes forwards in a file that runs newest first",
       {},
       "time,bid,ask\n" + SecondTicks(true, true)},
      {"--skip-bad-rows leaving out most of the file",
       "--open buy --skip-bad-rows --summary-only",
       1,
       "ticks.csv: --skip-bad-rows would leave out 40 of its 41 rows (97.6%), more than the 1% "
       "(or 10 rows) it leaves out of a file read right",
       {},
       "time,bid,ask\n2024-03-08T09:00:00Z,100.00,100.02\n" + SecondTicks(false, false)},
      {"a date and a time of day HHMM in columns of a header",
       "--open buy --events -",
       0,
       "",
       {},
       "Date,Time,Bid,Ask\n2017/01/26,931,1.10,1.12\n2017/01/26,0932,1.11,1.13\n",
       "2017-01-26T09:31:00.000Z,open,,,1.12,"},
      {"a date and a time of day joined for --time-format",
       "--open buy --columns date,time,bid,ask --time-format '%Y/%m/%d %H%M' --events -",
       0,
       "",
       {},
       "2017/01/26,0931,1.10,1.12\n2017/01/26,0932,1.11,1.13\n",
       "2017-01-26T09:31:00.000Z,open,,,1.12,"},
      {"two time columns that are no date and time of day",
       "--open buy --columns time,time,bid,ask",
       2,
       "--columns names two time columns, 'time' and 'time', that are not a date and a time "
       "of day (the first row holds '2017-01-26T09:31:00Z' and '1700000000'); pass "
       "--time-format",
       {},
       "2017-01-26T09:31:00Z,1700000000,1.10,1.12\n"},
      // Refusals that say what to pass.
      {"--skip-rows beyond the file", "--open buy --skip-rows 7", 2,
       "--skip-rows 7 leaves no line of ticks.csv to read (it has 4 lines)"},
      {"report lines above the header",
       "--open buy",
       1,
       "ticks.csv:2:1: line 2 names no columns the tool knows, and line 4 looks like the header "
       "of the table below title or report lines: pass --skip-rows 3 to start there",
       {},
       "Prices of XYZ\nExported,2024-03-08,desk 4\n\ntime,bid,ask\n"
       "2024-03-07T00:00:00Z,1.1,1.2\n"},
      {"an unknown layout with an unnamed column",
       "--open buy",
       1,
       "unknown column layout ((empty), when, x)",
       {},
       ",when,x\n2024-03-07T00:00:00Z,1.1,1.2\n"},
      {"bad rows like the one refused among the first rows",
       "--open buy",
       1,
       "ticks.csv:3:22: the bid '1.2' is above the ask '1.1' (3 of the first 4 rows are like it; "
       "--skip-bad-rows leaves such rows out)",
       {},
       "time,bid,ask\n2024-03-07T00:00:00Z,1.1,1.2\n2024-03-07T00:00:01Z,1.2,1.1\n"
       "2024-03-07T00:00:02Z,1.2,1.1\n2024-03-07T00:00:03Z,1.2,1.1\n"},
      {"an empty price",
       "--open buy",
       1,
       "ticks.csv:3:22: the bid is empty (--skip-bad-rows leaves such rows out)",
       {},
       "time,bid,ask\n2024-03-07T00:00:00Z,1.1,1.2\n2024-03-07T00:00:01Z,,1.2\n"},
      {"an order outside the clock", "-o far.csv", 1,
       "far.csv:2:1: the time '1e15' lies outside the 32-bit seconds clock"},
      {"a settings folder", "--open buy -s folder", 1, "folder: is a folder, not a settings file"},
      {"a missing settings file", "--open buy -s nothing.toml", 1,
       "nothing.toml: cannot open the settings file: No such file or directory"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    ScratchDir dir;
    dir.Write("ticks.csv", attack.prices);
    dir.Write("orders.csv", kOrders);
    dir.Write("settings.toml", Settings(""));
    dir.Write("out.txt", kOld);
    dir.Write("far.csv", "time,type\n1e15,buy\n");
    dir.Run("cd '" + dir.Path("") + "' && mkdir folder && ln ticks.csv link.csv && " +
            "echo old > out.csv && ln -s out.csv link-to-out.csv");
    const bool pipe = std::string(attack.name) == "a pipe";
    if (pipe) {
      // A reader for the pipe, so that opening it for writing does not block;
      // it ends when the tool closes the pipe.
      dir.Run("mkfifo '" + dir.Path("fifo") + "' && (cat '" + dir.Path("fifo") + "' > '" +
              dir.Path("fifo.out") + "' < /dev/null 2>/dev/null &)");
    }
    const std::string& arguments = attack.arguments;
    // Redirections of standard output apply to the tool, inside a shell of
    // its own, not to the capture around it.
    const Outcome run =
        arguments.find('>') == std::string::npos
            ? dir.Replay("ticks.csv -s settings.toml " + arguments)
            : dir.Run("sh -c 'cd \"" + dir.Path("") +
                      "\" && \"" REPLAY_TOOL "\" ticks.csv -s settings.toml " + arguments + "'");
    EXPECT_EQ(run.exitCode, attack.status) << run.err;
    if (attack.status != 0) {
      // One line naming the problem.
      EXPECT_EQ(run.err.find("tarnvex-replay: "), 0u) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_NE(run.err.find(attack.message), std::string::npos) << run.err;
    } else if (attack.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(attack.message), std::string::npos) << run.err;
    }
    EXPECT_NE(run.out.find(attack.out), std::string::npos) << run.out;
    for (const std::string& file : attack.untouched) {
      const std::string before = file == "ticks.csv"    ? kTicks
                                 : file == "orders.csv" ? kOrders
                                 : file == "out.txt"    ? kOld
                                                        : Settings("");
      EXPECT_EQ(ReadText(dir.Path(file)), before) << file;
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    // The special targets are still what they were.
    if (pipe) {
      EXPECT_TRUE(IsFifo(dir.Path("fifo")));
    }
    EXPECT_TRUE(IsLink(dir.Path("link-to-out.csv")));
    if (std::string(attack.name) == "a link to a regular file") {
      EXPECT_NE(ReadText(dir.Path("out.csv")).find("path,order,type"), std::string::npos);
    }
    if (std::string(attack.name) == "a name as long as the file system allows") {
      EXPECT_NE(ReadText(dir.Path(longName)).find("path,order,type"), std::string::npos);
    }
  }
  // A huge field is echoed short.
  ScratchDir dir;
  dir.Write("ticks.csv", "time,bid,ask\n2024-03-01T09:00:00Z," + hugeField + "x,1\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome huge = dir.Replay("ticks.csv -s settings.toml --open buy");
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_LT(huge.err.size(), 200u);
  EXPECT_NE(huge.err.find("7777...' is not a number"), std::string::npos) << huge.err;
}

// Three days of ticks, an order a day: enough for a walk-forward of 1d:1d.
std::string ThreeDays() {
  std::string ticks = "time,bid,ask\n";
  for (int day = 4; day <= 6; ++day) {
    for (int second = 0; second < 3; ++second) {
      ticks += "2024-03-0" + std::to_string(day) + "T09:00:0" + std::to_string(second) + "Z,100." +
               std::to_string(10 + second) + ",100." + std::to_string(12 + second) + "\n";
    }
  }
  return ticks;
}

// The options the tool's help lists with a FILE in a group: every output
// option, whatever its name.
std::vector<std::string> FileOptions(const std::string& help, const std::string& group) {
  std::vector<std::string> options;
  std::istringstream lines(help);
  bool inGroup = group.empty();
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') {
      inGroup = group.empty() || line == group + ":";
      continue;
    }
    const std::size_t dash = line.find("--");
    const std::size_t file = line.find(" FILE");
    if (inGroup && dash != std::string::npos && file != std::string::npos && dash < file &&
        line.find(' ', dash) == file) {
      options.push_back(line.substr(dash, file - dash));
    }
  }
  return options;
}

struct Mode {
  const char* name;
  std::string command;                                      // with the inputs it reads
  std::vector<std::pair<std::string, std::string>> inputs;  // as messages name it, a name for it
  std::vector<std::string> outputs = {};  // the output options it takes, found by running it
};

// Every output option of every command, found in the help, is checked
// against every input of the command, and against every other output
// (the same name, the same file under another name, standard output under
// its names): each is refused with exit 2 naming both, no input or earlier
// file is touched and nothing is left behind. An output option added later
// is in the help, and so in this table.
TEST(ReplayFailures, EveryOutputIsCheckedAgainstTheInputsAndTheOtherOutputs) {
  ScratchDir dir;
  const std::string ticks = ThreeDays();
  const std::string orders = "time,type\n2024-03-04T09:00:00Z,buy\n2024-03-05T09:00:00Z,sell\n";
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv", orders);
  dir.Write("settings.toml", Settings(""));
  const std::string run = "ticks.csv -s settings.toml -o orders.csv --no-progress";
  const std::string sweep = run + " --sweep StepPoints=10,20";
  for (const char* k : {"1", "2"}) {
    ASSERT_EQ(
        dir.Replay(sweep + " --shard " + std::string(k) + "/2 --json part" + k + ".json").exitCode,
        0);
  }
  dir.Run("cd '" + dir.Path("") +
          "' && ln ticks.csv hard-link.csv && ln -s orders.csv soft-link.csv");
  // Each input as the message names it, and a name that leads to it.
  const std::vector<std::pair<std::string, std::string>> runInputs = {
      {"the price file ticks.csv", "ticks.csv"},
      {"the price file ticks.csv", "./ticks.csv"},
      {"the price file ticks.csv", "hard-link.csv"},
      {"the orders file orders.csv", "orders.csv"},
      {"the orders file orders.csv", "soft-link.csv"},
      {"the settings file settings.toml", "settings.toml"}};
  std::vector<Mode> modes = {
      {"a replay", run, runInputs},
      {"a sweep", sweep, runInputs},
      {"a walk-forward", sweep + " --walk-forward 1d:1d", runInputs},
      {"a replay of standard input",
       "- -s settings.toml -o orders.csv --no-progress < ticks.csv",
       {{"the price file - (standard input)", "ticks.csv"}}},
      {"merge",
       "merge part1.json part2.json",
       {{"a part part1.json", "part1.json"}, {"a part part2.json", "./part2.json"}}},
  };
  const std::vector<std::string> runOutputs = FileOptions(dir.Replay("--help").out, "Outputs");
  const std::vector<std::string> mergeOutputs = FileOptions(dir.Replay("merge --help").out, "");
  ASSERT_GE(runOutputs.size(), 6u);
  ASSERT_EQ(mergeOutputs, (std::vector<std::string>{"--csv", "--json"}));
  const std::string old = "an earlier file\n";
  const auto unharmed = [&](const std::string& what) {
    EXPECT_EQ(ReadText(dir.Path("ticks.csv")), ticks) << what;
    EXPECT_EQ(ReadText(dir.Path("orders.csv")), orders) << what;
    EXPECT_EQ(ReadText(dir.Path("settings.toml")), Settings("")) << what;
    EXPECT_NE(ReadText(dir.Path("part1.json")).find("tarnvex_replay_part"), std::string::npos)
        << what;
    EXPECT_EQ(ReadText(dir.Path("same.out")), old) << what;
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{}) << what;
  };
  const auto refused = [&](const std::string& what, const std::string& arguments,
                           const std::string& message) {
    dir.Write("same.out", old);
    const Outcome outcome = dir.Replay(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << what << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tarnvex-replay: ", 0), 0u) << what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << what << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << what << ": " << outcome.err;
    unharmed(what);
  };
  std::vector<std::string> used;
  for (Mode& mode : modes) {
    const bool merge = mode.command.rfind("merge", 0) == 0;
    // The outputs the command takes: those it writes when given alone.
    for (const std::string& option : merge ? mergeOutputs : runOutputs) {
      const Outcome alone = dir.Replay(mode.command + " " + option + " fresh.out");
      if (alone.exitCode == 0 && Exists(dir.Path("fresh.out"))) {
        mode.outputs.push_back(option);
        used.push_back(option);
      }
      std::remove(dir.Path("fresh.out").c_str());
    }
    ASSERT_FALSE(mode.outputs.empty()) << mode.name;
    for (const std::string& option : mode.outputs) {
      const std::string what = std::string(mode.name) + ", " + option;
      for (const auto& [input, path] : mode.inputs) {
        refused(Words({what, path}), Words({mode.command, option, path}),
                Words({option, path, "is", input}) + ": an output never replaces an input");
      }
      for (const std::string& other : mode.outputs) {
        if (other == option) {
          continue;
        }
        for (const auto& [mine, theirs] :
             {std::pair<std::string, std::string>{"same.out", "same.out"},
              {"same.out", "./same.out"},
              {"-", "-"},
              {"-", "/dev/stdout"},
              {"/dev/fd/1", "-"}}) {
          refused(Words({what, mine, "and", other, theirs}),
                  Words({mode.command, option, mine, other, theirs}),
                  "are the same file: give each output a file of its own");
        }
      }
      // A device is written to, and standard output holds the output alone.
      for (const char* target : {"/dev/null", "-"}) {
        dir.Write("same.out", old);
        const Outcome outcome = dir.Replay(mode.command + " " + option + " " + target);
        EXPECT_EQ(outcome.exitCode, 0) << what << " " << target << ": " << outcome.err;
        unharmed(what + " " + target);
      }
    }
  }
  // Every output option is taken by some command.
  for (const std::string& option : runOutputs) {
    EXPECT_NE(std::find(used.begin(), used.end(), option), used.end()) << option;
  }
}

void Gzip(const std::string& text, const std::string& path) {
  gzFile file = gzopen(path.c_str(), "wb1");
  for (std::size_t at = 0; at < text.size(); at += 1 << 20) {
    const std::size_t size = std::min<std::size_t>(text.size() - at, 1 << 20);
    gzwrite(file, text.data() + at, static_cast<unsigned>(size));
  }
  gzclose(file);
}

void Zstd(const std::string& text, const std::string& path) {
  std::string packed(ZSTD_compressBound(text.size()), '\0');
  packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 1));
  std::ofstream(path, std::ios::binary) << packed;
}

// Every file of the folder but the tool's captures, with its bytes.
std::map<std::string, std::string> Contents(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Files()) {
    files[name] = ReadText(dir.Path(name));
  }
  return files;
}

struct Attack22 {
  const char* name;
  std::string command;  // after the tool, run by the shell in the fixtures' folder
  int status;
  std::string message;  // a piece of standard error; of standard output for a run that works
};

// The newer features attacked: parts and merge, standard input, packed
// files, random search, money and the broker, echoes, walk-forward windows
// and inspect. Each row fails with its status and one line, or works; no
// input is touched and nothing is left behind either way.
TEST(ReplayFailures, TheNewerFeaturesFailCleanlyOrWork) {
  ScratchDir dir;
  // Thursday to Monday, a weekend without prices; an order each day.
  std::string ticks = "time,bid,ask\n";
  for (const char* day : {"2024-03-07", "2024-03-08", "2024-03-11"}) {
    for (const char* row : {"T09:00:00Z,99.98,100.00", "T09:00:01Z,100.31,100.33",
                            "T09:00:02Z,100.20,100.22", "T09:00:03Z,99.61,99.63"}) {
      ticks += std::string(day) + row + "\n";
    }
  }
  dir.Write("ticks.csv", ticks);
  Gzip(ticks, dir.Path("ticks.csv.gz"));
  Zstd(ticks, dir.Path("ticks.csv.zst"));
  Gzip(ticks, dir.Path("zeros.csv.gz"));
  std::ofstream(dir.Path("zeros.csv.gz"), std::ios::binary | std::ios::app)
      << std::string(4096, '\0');
  dir.Write("orders.csv",
            "time,type\n2024-03-07T09:00:00Z,buy\n2024-03-08T09:00:00Z,sell\n"
            "2024-03-11T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  dir.Write("unknown.toml", Settings("") + "Luck = 3\n");
  const std::string run = "ticks.csv -s settings.toml -o orders.csv --no-progress ";
  for (const char* k : {"1", "2"}) {
    const Outcome part =
        dir.Replay(run + "--sweep StepPoints=10,20 --shard " + k + "/2 --json p" + k + ".json");
    ASSERT_EQ(part.exitCode, 0) << part.err;
  }
  for (int k = 1; k <= 9; ++k) {
    const Outcome part =
        dir.Replay(run + "--sweep StepPoints=1:1000:1 --shard " + std::to_string(k) +
                   "/1000 --json shard-" + std::to_string(k) + ".json");
    ASSERT_EQ(part.exitCode, 0) << part.err;
  }
  const std::string p1 = ReadText(dir.Path("p1.json"));
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = p1;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  dir.Write("wrapping.json", edited("\"parts\": 2,", "\"parts\": 18446744073709551615,"));
  dir.Write("huge.json", edited("\"parts\": 2,", "\"parts\": 1099511627776,"));
  dir.Write("moved.json", edited("\"part\": 1,", "\"part\": 2,"));
  dir.Write("other.json", "{\"rows\": [" + std::string(1 << 20, ' ') + "1]}");
  dir.Write("p\x1b[31m.json", p1);
  const std::map<std::string, std::string> before = Contents(dir);
  const std::string sweep = run + "--sweep StepPoints=10,20 ";
  const std::vector<Attack22> attacks = {
      // Parts and merge: bad input is exit 1 and one line naming the file.
      {"parts 2^64-1", "merge wrapping.json p2.json --csv out.csv", 1,
       "wrapping.json: not a part of a sweep written with --shard: it is one of "
       "18446744073709551615 parts, more than the 1000000 a sweep is shared out in"},
      {"parts 2^40", "merge huge.json p2.json --csv out.csv", 1,
       "huge.json: not a part of a sweep written with --shard: it is one of 1099511627776 parts"},
      {"other JSON, refused at its start", "merge other.json --csv out.csv", 1,
       "other.json: not a part of a sweep written with --shard: it does not begin as a part does"},
      {"a copy with its part changed", "merge p1.json moved.json --csv out.csv", 1,
       "moved.json: not a part of a sweep written with --shard: its digest does not match its "
       "content (was it edited?)"},
      {"9 of 1000 parts", "merge shard-*.json --csv out.csv", 2,
       "merge: 991 of 1000 parts are missing: 10, 11, 12, 13, 14 and 986 more (see --help)"},
      {"a part's name with an escape sequence", "merge p1.json p$'\\x1b'[31m.json --csv out.csv", 2,
       "part 1 of 2 is given twice: p1.json and p\\x1B[31m.json"},
      {"standard input for a part",
       "cat ticks.csv | '" REPLAY_TOOL "' - " + sweep.substr(10) + "--shard 1/2 --json out.json", 2,
       "--shard: the parts of a sweep are told apart by the contents of the price file, so it "
       "must be a file, not standard input"},
      // Packed files.
      {"a walk-forward of a .gz", "ticks.csv.gz" + sweep.substr(9) + "--walk-forward 1d:1d", 0,
       "Walk-forward: 4 folds (3 skipped: windows without prices)"},
      {"a walk-forward of a .zst", "ticks.csv.zst" + sweep.substr(9) + "--walk-forward 1d:1d", 0,
       "Walk-forward: 4 folds (3 skipped: windows without prices)"},
      {"a walk-forward of standard input",
       "- " + sweep.substr(10) + "--walk-forward 1d:1d --csv out.csv < ticks.csv", 2,
       "--walk-forward reads the price file more than once, its days first: give a file, not a "
       "pipe"},
      {"a complete .gz followed by zeros", "zeros.csv.gz" + run.substr(9) + "--json out.json", 1,
       "zeros.csv.gz: cannot unpack: the gzip data is complete at byte "},
      // Random search.
      {"a negative seed", sweep + "--search random --budget 1 --seed -1 --csv out.csv", 2,
       "--seed '-1': give a whole number from 0 to 18446744073709551615"},
      {"a seed of 2^64", sweep + "--search random --budget 1 --seed 18446744073709551616", 2,
       "--seed '18446744073709551616': give a whole number from 0 to 18446744073709551615"},
      {"the largest seed", sweep + "--search random --budget 1 --seed 18446744073709551615", 0,
       "(seed 18446744073709551615)"},
      {"a budget beyond 64 bits", sweep + "--search random --budget 99999999999999999999", 2,
       "--budget '99999999999999999999': give 1 to 1000000 combinations"},
      // Money and the broker.
      {"a point value that overflows", run + "--point-value 1e308 --json out.json", 2,
       "--point-value 1e+308: the results in money overflow a double"},
      {"a slippage that overflows", run + "--slippage 1e308 --json out.json", 2,
       "--slippage 1e+308: the results' points overflow a double"},
      {"a slippage too large for the equity's exact sums", run + "--slippage 1e19 --json out.json",
       2, "--slippage 1e+19: the results' points are too large to add up exactly"},
      {"a sweep whose money overflows", sweep + "--point-value 1e308 --csv out.csv", 2,
       "--point-value 1e+308: the results in money overflow a double"},
      {"a hexadecimal slippage", run + "--slippage 0x10", 2,
       "--slippage: '0x10' is not a decimal number"},
      {"a hexadecimal point value", run + "--point-value 0x10", 2,
       "--point-value: '0x10' is not a decimal number"},
      {"a hexadecimal commission", run + "--commission 0x1p4", 2,
       "--commission: '0x1p4' is not a decimal number"},
      {"a hexadecimal stop distance", run + "--min-stop-distance 0X10", 2,
       "--min-stop-distance: '0X10' is not a decimal number"},
      // Echoes of what was typed.
      {"a currency with an escape sequence",
       run + "--point-value 1 --currency $'\\x1b'[31mEUR --summary-only", 0, "\\x1B[31mEUR"},
      {"a heatmap with an escape sequence", sweep + "--report out.html --heatmap $'\\x1b'[31m", 2,
       "--heatmap '\\x1B[31m': '\\x1B[31m' is not swept"},
      // Walk-forward windows without prices are skipped, not refused.
      {"daily windows over a weekend", sweep + "--walk-forward 1d:1d", 0,
       "  4     2024-03-10                2024-03-11                skipped: no prices in the "
       "training window"},
      // inspect checks the options as the replay would.
      {"inspect with a PointSize of -1", "inspect ticks.csv --PointSize -1", 2,
       "--PointSize: PointSize must be above zero"},
      {"inspect with an unknown setting", "inspect ticks.csv -s unknown.toml", 1,
       "unknown.toml:15:1: unknown setting 'Luck'"},
      {"inspect with a sweep that does not hold", "inspect ticks.csv --sweep StepPoints=5:1:1", 2,
       "--sweep 'StepPoints=5:1:1'"},
      {"inspect with an output over an input", "inspect ticks.csv --json ticks.csv", 2,
       "--json ticks.csv is the price file ticks.csv"},
      // Outputs over the inputs and over each other, once let through.
      {"the equity over the orders", run + "--equity orders.csv", 2,
       "--equity orders.csv is the orders file orders.csv"},
      {"a report over the prices", run + "--report ticks.csv", 2,
       "--report ticks.csv is the price file ticks.csv"},
      {"a sweep's report over the settings", sweep + "--report settings.toml", 2,
       "--report settings.toml is the settings file settings.toml"},
      {"a walk-forward's report over the orders",
       sweep + "--walk-forward 1d:1d --report orders.csv", 2,
       "--report orders.csv is the orders file orders.csv"},
      {"the equity and the events in one file", run + "--equity out.csv --events out.csv", 2,
       "--events out.csv and --equity out.csv are the same file"},
      {"a report and the JSON in one file", run + "--report out.csv --json out.csv", 2,
       "--json out.csv and --report out.csv are the same file"},
      {"the equity and the events on standard output", run + "--equity - --events -", 2,
       "--events - and --equity - are the same file"},
      {"a report and the JSON on standard output", run + "--report - --json /dev/stdout", 2,
       "--json /dev/stdout and --report - are the same file"},
      {"a part with a report", sweep + "--shard 1/2 --json out.json --report out.html", 2,
       "--shard writes its part with --json PART.json; merge writes the ranking"},
  };
  for (const Attack22& attack : attacks) {
    SCOPED_TRACE(attack.name);
    const Outcome outcome =
        attack.command.find('|') != std::string::npos
            ? dir.Run("cd '" + dir.Path("") + "' && " + attack.command)
            : dir.Run("cd '" + dir.Path("") + "' && bash -c \"$(cat <<'EOF'\n'" REPLAY_TOOL "' " +
                      attack.command + "\nEOF\n)\"");
    EXPECT_EQ(outcome.exitCode, attack.status) << outcome.err;
    if (attack.status != 0) {
      EXPECT_EQ(outcome.err.rfind("tarnvex-replay: ", 0), 0u) << outcome.err;
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
      EXPECT_LT(outcome.err.size(), 400u) << outcome.err;
      EXPECT_NE(outcome.err.find(attack.message), std::string::npos) << outcome.err;
    } else {
      EXPECT_NE(outcome.out.find(attack.message), std::string::npos) << outcome.out;
    }
    const bool wrote =
        Exists(dir.Path("out.csv")) || Exists(dir.Path("out.json")) || Exists(dir.Path("out.html"));
    EXPECT_FALSE(wrote && attack.status != 0) << "an output was written";
    for (const char* output : {"out.csv", "out.json", "out.html"}) {
      std::remove(dir.Path(output).c_str());
    }
    std::vector<std::string> changed;
    const std::map<std::string, std::string> after = Contents(dir);
    for (const auto& [name, bytes] : before) {
      if (!after.contains(name) || after.at(name) != bytes) {
        changed.push_back(name);
      }
    }
    EXPECT_EQ(changed, std::vector<std::string>{});
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

// A walk-forward reads its price file twice, the days first. A file
// renamed over it in between (as a download replaces the old one) is
// another file: refused, nothing written, rather than the new prices
// replayed on the old file's days. The rename is made the moment the tool
// first opens the file, long before its first read of 150,000 rows ends.
TEST(ReplayFailures, AWalkForwardWhosePricesAreReplacedBetweenItsReadsIsRefused) {
  ScratchDir dir;
  std::string ticks = "time,bid,ask\n";
  std::string other = ticks;
  for (int day = 0; day < 3; ++day) {
    for (int second = 0; second < 50000; ++second) {
      const std::string time = std::to_string(1709542800 + day * 86400 + second);
      const std::string cents = std::to_string(10 + second % 80);
      const std::string ask = std::to_string(12 + second % 80);
      ticks.append(time).append(",100.").append(cents).append(",100.").append(ask).append("\n");
      other.append(time).append(",200.").append(cents).append(",200.").append(ask).append("\n");
    }
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("new.csv", other);
  dir.Write("orders.csv",
            "time,type\n2024-03-04T09:00:00Z,buy\n2024-03-05T09:00:00Z,sell\n"
            "2024-03-06T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.Path("ticks.csv").c_str(), IN_OPEN), 0);
  std::thread renamer([&] {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 60000) == 1) {
      char events[4096];
      (void)!::read(watch, events, sizeof events);
      std::rename(dir.Path("new.csv").c_str(), dir.Path("ticks.csv").c_str());
    }
  });
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --no-progress --sweep StepPoints=10,20 "
      "--walk-forward 1d:1d --csv out.csv");
  renamer.join();
  ::close(watch);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err,
            "tarnvex-replay: ticks.csv: the file changed between the walk-forward's two reads: "
            "it was replaced (another file now has its name); the folds were planned on the days "
            "of the first, so nothing is replayed: run again once the file is no longer being "
            "written\n");
  EXPECT_FALSE(Exists(dir.Path("out.csv")));
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A sweep that cannot hold its quotes (4 million ticks, 96 MB of quotes,
// under a limit of 64 MB of address space) fails on the pool's threads;
// the failure reaches the main thread as the one message that says what
// to reduce, with exit 3 and nothing written. Under the same limit a small
// replay runs, so the limit is what the sweep needed.
TEST(ReplayFailures, OutOfMemoryInASweepSaysWhatToReduce) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  }
  ScratchDir dir;
  gzFile file = gzopen(dir.Path("big.csv.gz").c_str(), "wb1");
  std::string block = "time,bid,ask\n";
  for (int i = 0; i < 4000000; ++i) {
    block +=
        std::to_string(1700000000 + i) + (i % 2 == 0 ? ",100.10,100.12\n" : ",100.11,100.13\n");
    if (block.size() > (1 << 20)) {
      gzwrite(file, block.data(), static_cast<unsigned>(block.size()));
      block.clear();
    }
  }
  gzwrite(file, block.data(), static_cast<unsigned>(block.size()));
  gzclose(file);
  dir.Write("small.csv", kTicks);
  dir.Write("orders.csv", "time,type\n1700000000,buy\n");
  dir.Write("settings.toml", Settings(""));
  const auto limited = [&](const std::string& arguments) {
    return dir.Run("cd '" + dir.Path("") + "' && ulimit -v 65536 && '" REPLAY_TOOL "' " +
                   arguments);
  };
  const Outcome small = limited("small.csv -s settings.toml --open buy --jobs 2 --summary-only");
  ASSERT_EQ(small.exitCode, 0) << small.err;
  for (const char* jobs : {"1", "2", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome sweep = limited(
        std::string(
            "big.csv.gz -s settings.toml -o orders.csv --sweep StepPoints=1:100:1 --jobs ") +
        jobs + " --no-progress --csv out.csv");
    EXPECT_EQ(sweep.exitCode, 3);
    EXPECT_EQ(sweep.err,
              "tarnvex-replay: out of memory: give fewer combinations, paths or --jobs, or a "
              "smaller price file\n");
    EXPECT_FALSE(Exists(dir.Path("out.csv")));
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

// /dev/stdout is the tool's standard output, wherever the shell pointed it:
// a file opened for appending is appended to, not replaced by a new file.
TEST(ReplayFailures, DevStdoutIsWrittenWhereItPoints) {
  ScratchDir dir;
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  dir.Write("out.txt", kOld);
  dir.Run("ln -s /dev/stdout '" + dir.Path("link") + "'");
  for (const char* target : {"/dev/stdout", "link"}) {
    SCOPED_TRACE(target);
    const Outcome run = dir.Run("sh -c 'cd \"" + dir.Path("") +
                                "\" && \"" REPLAY_TOOL
                                "\" ticks.csv -s settings.toml --open buy --summary-only "
                                "--events " +
                                target + " >> out.txt'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string out = ReadText(dir.Path("out.txt"));
    EXPECT_EQ(out.find(kOld), 0u) << out;
    EXPECT_NE(out.find("path,order,type"), std::string::npos) << out;
    EXPECT_NE(out.find("Summary"), std::string::npos) << out;
    dir.Write("out.txt", kOld);
  }
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

// Whether process pid has its handler of signal in place and sleeps.
bool CatchesAndSleeps(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool sleeps = false;
  bool catches = false;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) {
      sleeps = line.find("(sleeping)") != std::string::npos;
    } else if (line.starts_with("SigCgt:")) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      catches = ((caught >> (signal - 1)) & 1U) != 0;
    }
  }
  return sleeps && catches;
}

// Spawns the tool in dir and kills it with each signal once it waits where
// the case says; it must die of that signal, leave no temporary file and
// keep the output that was there. Waiting on the second output (a pipe
// nobody reads) the first one is written in full to its temporary file.
// Waiting for prices from a pipe nobody writes to, the read is retried
// after the signal, and the tool ends at the deadline it sets itself.
TEST(ReplayFailures, SignalsRemoveTheTemporaryFiles) {
  struct Case {
    const char* name;
    std::vector<const char*> prices;
    const char* outputs[4];
    bool pricesFromPipe;
  };
  const Case cases[] = {
      {"an output waits for its reader",
       {"ticks.csv"},
       {"--events", "events.csv", "--json", "fifo"},
       false},
      {"the prices wait for their writer",
       {"-"},
       {"--events", "events.csv", "--json", "out.json"},
       true},
  };
  for (const Case& test : cases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(test.name) + ", signal " + std::to_string(signal));
      ScratchDir dir;
      dir.Write("ticks.csv", kTicks);
      dir.Write("settings.toml", Settings(""));
      dir.Write("events.csv", kOld);
      dir.Run("mkfifo '" + dir.Path("fifo") + "'");
      std::vector<std::string> words{REPLAY_TOOL};
      words.insert(words.end(), test.prices.begin(), test.prices.end());
      words.insert(words.end(), {"-s", "settings.toml", "--open", "buy"});
      words.insert(words.end(), std::begin(test.outputs), std::end(test.outputs));
      std::vector<char*> argv;
      argv.reserve(words.size() + 1);
      for (std::string& word : words) {
        argv.push_back(word.data());
      }
      argv.push_back(nullptr);
      int silent[2] = {-1, -1};  // a pipe kept open and never written to
      ASSERT_EQ(::pipe(silent), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (::chdir(dir.Path("").c_str()) != 0) {
          ::_exit(100);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(test.pricesFromPipe ? silent[0] : null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(silent[1]);
        ::execv(REPLAY_TOOL, argv.data());
        ::_exit(101);
      }
      ::close(silent[0]);
      bool waiting = false;
      for (int i = 0; i < 500 && !waiting; ++i) {
        waiting = test.pricesFromPipe ? CatchesAndSleeps(child, signal) : !Leftovers(dir).empty();
        if (!waiting) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      EXPECT_TRUE(waiting) << "the tool never waited";
      ::kill(child, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ::close(silent[1]);
      EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
      EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
      EXPECT_EQ(ReadText(dir.Path("events.csv")), kOld);
      EXPECT_FALSE(Exists(dir.Path("out.json")));
    }
  }
}

// A reader that goes away ends the tool quietly, by SIGPIPE, with nothing
// left behind.
TEST(ReplayFailures, AReaderThatGoesAwayEndsTheToolQuietly) {
  ScratchDir dir;
  std::string ticks = "time,bid,ask\n";
  for (int i = 0; i < 20000; ++i) {
    ticks += std::to_string(1700000000 + i) + ",100.00,100.02\n";
  }
  dir.Write("ticks.csv", ticks);
  std::string orders = "time,type\n";
  for (int i = 0; i < 2000; ++i) {
    orders += std::to_string(1700000000 + i * 10) + ",buy\n";
  }
  dir.Write("orders.csv", orders);
  dir.Write("settings.toml", Settings(""));
  // The events are written in full to their temporary file first; the JSON
  // then goes to the pipe.
  const Outcome run = dir.Run("bash -c 'cd \"" + dir.Path("") +
                              "\" && \"" REPLAY_TOOL
                              "\" ticks.csv -s settings.toml -o orders.csv --events events.csv "
                              "--json - | head -c 100 > /dev/null; echo ${PIPESTATUS[0]}'");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  EXPECT_FALSE(Exists(dir.Path("events.csv")));
}

}  // namespace
}  // namespace replay_test
