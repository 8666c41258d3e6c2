// The output set through its public header, as the command line and the
// Python package write through it: an output that would replace an input
// or another output is refused before anything is written, an output
// appears whole on Commit and not at all without it.
#include <gtest/gtest.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/output_set.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace tarnvex::replay {
namespace {

using replay_test::ReadText;
using replay_test::ScratchDir;

// Every name in the folder, hidden ones (a temporary file) included.
std::vector<std::string> Everything(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputSet, RefusesAnOutputOntoAnInputOrAnotherOutput) {
  ScratchDir dir;
  const std::string prices = dir.Write("prices.csv", "time,bid,ask\n");
  ASSERT_EQ(::link(prices.c_str(), dir.Path("linked.csv").c_str()), 0);
  struct Case {
    const char* what;
    std::vector<NamedFile> outputs;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the input's own name",
       {{"report=", prices}},
       "report= " + prices + " is prices= " + prices + ": an output never replaces an input"},
      {"a hard link to the input",
       {{"--json", dir.Path("linked.csv")}},
       "--json " + dir.Path("linked.csv") + " is prices= " + prices +
           ": an output never replaces an input"},
      {"two outputs on one file",
       {{"--json", dir.Path("out")}, {"--csv", dir.Path("out")}},
       "--json " + dir.Path("out") + " and --csv " + dir.Path("out") +
           " are the same file: give each output a file of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputSet set;
    for (const NamedFile& output : c.outputs) {
      set.Add(output.option, output.path);
    }
    try {
      set.Check({{"prices=", prices}});
      ADD_FAILURE() << "not refused";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(ReadText(prices), "time,bid,ask\n");
  }
}

TEST(OutputSet, AnOutputAppearsWholeOnCommitAndNotAtAllWithout) {
  ScratchDir dir;
  const std::string target = dir.Write("report.html", "the old report\n");
  {
    OutputSet set;
    set.Add("report=", target);
    set.Add("json=", "");  // not asked for
    EXPECT_TRUE(set.Has("report="));
    EXPECT_FALSE(set.Has("json="));
    EXPECT_FALSE(set.TakesStandardOutput());
    set.Write("report=", [](std::ostream& out) { out << "the new report\n"; });
    // Written beside its target, which keeps its old content until Commit.
    EXPECT_EQ(ReadText(target), "the old report\n");
    EXPECT_EQ(Everything(dir).size(), 2U);
    set.Commit();
  }
  EXPECT_EQ(ReadText(target), "the new report\n");
  EXPECT_EQ(Everything(dir), std::vector<std::string>{"report.html"});
  {
    OutputSet set;
    set.Add("report=", target);
    set.Write("report=", [](std::ostream& out) { out << "half a report"; });
    // Gone without Commit, as when an exception unwinds.
  }
  EXPECT_EQ(ReadText(target), "the new report\n");
  EXPECT_EQ(Everything(dir), std::vector<std::string>{"report.html"});
}

TEST(OutputSet, AFolderIsNoOutput) {
  ScratchDir dir;
  OutputSet set;
  set.Add("report=", dir.Path(""));
  EXPECT_THROW(set.Write("report=", [](std::ostream& out) { out << "x"; }), InputError);
}

}  // namespace
}  // namespace tarnvex::replay
