// tarnvex-replay attacked: bad files, bad command lines, outputs pointed at
// odd places, signals. Every failure is one line with the right status, and
// no input, pre-existing output or temporary file is harmed or left behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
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
};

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
       "ticks.csv:2:26: the ask '1.2\\x00x' is not a number",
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
    } else {
      EXPECT_EQ(run.err, "");
    }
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

// Spawns the tool with its outputs in dir, and kills it with signal once its
// first output's temporary file exists. The second output is a pipe nobody
// reads, so the tool waits there with the first one written in full.
TEST(ReplayFailures, SignalsRemoveTheTemporaryFiles) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    ScratchDir dir;
    dir.Write("ticks.csv", kTicks);
    dir.Write("settings.toml", Settings(""));
    dir.Write("events.csv", kOld);
    dir.Run("mkfifo '" + dir.Path("fifo") + "'");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir.Path("").c_str()) != 0) {
        ::_exit(100);
      }
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(REPLAY_TOOL, REPLAY_TOOL, "ticks.csv", "-s", "settings.toml", "--open", "buy",
              "--events", "events.csv", "--json", "fifo", static_cast<char*>(nullptr));
      ::_exit(101);
    }
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
      waiting = !Leftovers(dir).empty();
      if (!waiting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    EXPECT_TRUE(waiting) << "no temporary file appeared";
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    EXPECT_EQ(ReadText(dir.Path("events.csv")), kOld);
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
