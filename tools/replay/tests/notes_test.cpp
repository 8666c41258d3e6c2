// WriteNotes through the public header, as a C++ program or the Python
// package says what the reading noticed, each in its own words.
#include <gtest/gtest.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <sstream>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace tarnvex::replay {
namespace {

std::string Notes(const RunContext& context, std::string_view lead = {},
                  std::string_view skipOption = "skipBadRows") {
  std::ostringstream out;
  WriteNotes(out, context, lead, skipOption);
  return out.str();
}

TEST(Notes, SayWhatTheReadingNoticedInTheCallersWords) {
  RunContext quiet;
  quiet.pricesName = "frame";
  RunContext newest = quiet;
  newest.newestFirst = true;
  RunContext point = quiet;
  point.pointSizeWarning = "PointSize 0.01 is coarser than the prices' 5 decimals";
  RunContext skipped = quiet;
  skipped.skipped = SkippedRows{};
  for (std::size_t row = 1; row <= 7; ++row) {
    skipped.skipped->Add(InputError("frame", row, 2, "not a number"));
  }
  RunContext one = quiet;
  one.skipped = SkippedRows{};
  one.skipped->Add(InputError("frame", 3, 2, "not a number"));
  struct Case {
    const char* what;
    const RunContext& context;
    std::string lead, option, notes;
  };
  const std::vector<Case> cases = {
      {"nothing to say", quiet, "", "skipBadRows", ""},
      {"newest first", newest, "", "skipBadRows",
       "frame runs newest first: it was replayed from its last row to its first, in time order\n"},
      {"a PointSize off", point, "tarnvex: ", "skipBadRows",
       "tarnvex: PointSize 0.01 is coarser than the prices' 5 decimals\n"},
      {"one row left out", one, "", "skip_bad_rows=",
       "left out 1 bad row of frame (skip_bad_rows=):\n  frame:3:2: not a number\n"},
      {"more rows left out than are shown", skipped, "tarnvex-replay: ", "--skip-bad-rows",
       "tarnvex-replay: left out 7 bad rows of frame (--skip-bad-rows); the first:\n"
       "  frame:1:2: not a number\n  frame:2:2: not a number\n  frame:3:2: not a number\n"
       "  frame:4:2: not a number\n  frame:5:2: not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notes(c.context, c.lead, c.option), c.notes);
  }
}

// The notes of a real run: the rows a replay left out of a file.
TEST(Notes, OfAReplayNameTheRowsItLeftOut) {
  replay_test::ScratchDir dir;
  const std::string prices = dir.Write("prices.csv",
                                       "time,bid,ask\n"
                                       "2024-03-07T00:00:00Z,1.08493,1.08509\n"
                                       "2024-03-07T00:00:01Z,x,1.08510\n"
                                       "2024-03-07T00:00:02Z,1.08497,1.08512\n");
  SettingsBuilder builder;
  builder.LoadToml(std::string(REPLAY_SAMPLE_DIR) + "/step.toml");
  Request request;
  request.prices = PriceSource::File(prices);
  request.layout.skipBadRows = true;
  request.settings = builder.Finish();
  const ReplayResult result = Replay(request);
  const std::string notes = Notes(result.context);
  EXPECT_EQ(notes.substr(0, notes.find('\n')),
            "left out 1 bad row of " + prices + " (skipBadRows):");
  EXPECT_NE(notes.find(prices + ":3:"), std::string::npos) << notes;
}

}  // namespace
}  // namespace tarnvex::replay
