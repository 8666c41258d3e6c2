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
                  const OptionSpelling& spell = PlainSpelling) {
  std::ostringstream out;
  WriteNotes(out, context, lead, spell);
  return out.str();
}

std::string Dashes(std::string_view id, std::string_view value) {
  return "--" + std::string(id) + (value.empty() ? "" : " " + std::string(value));
}

std::string Keywords(std::string_view id, std::string_view value) {
  return std::string(id) + "=" + (value.empty() ? "True" : std::string(value));
}

TEST(Notes, SayWhatTheReadingNoticedInTheCallersWords) {
  RunContext quiet;
  quiet.pricesName = "frame";
  RunContext newest = quiet;
  newest.newestFirst = true;
  RunContext point = quiet;
  point.pointSizeWarning = "PointSize 0.01 is coarser than the prices' 5 decimals; pass " +
                           MarkOption("PointSize", "0.00001");
  RunContext skipped = quiet;
  skipped.skipped = SkippedRows{};
  for (std::size_t row = 1; row <= 7; ++row) {
    skipped.skipped->Add(InputError("frame", row, 2, "not a number"));
  }
  RunContext one = quiet;
  one.skipped = SkippedRows{};
  one.skipped->Add(InputError("frame", 3, 2, "not a number"));
  RunContext marked = quiet;
  marked.skipped = SkippedRows{};
  marked.skipped->Add(
      InputError("frame", 4, 1, "not a time; pass " + MarkOption("time-format", "'%Y'")));
  struct Case {
    const char* what;
    const RunContext& context;
    std::string lead;
    OptionSpelling spell;
    std::string notes;
  };
  const std::vector<Case> cases = {
      {"nothing to say", quiet, "", PlainSpelling, ""},
      {"newest first", newest, "", PlainSpelling,
       "frame runs newest first: it was replayed from its last row to its first, in time order\n"},
      {"a PointSize off", point, "tarnvex: ", PlainSpelling,
       "tarnvex: PointSize 0.01 is coarser than the prices' 5 decimals; pass PointSize 0.00001\n"},
      {"a PointSize off, spelled", point, "", Keywords,
       "PointSize 0.01 is coarser than the prices' 5 decimals; pass PointSize=0.00001\n"},
      {"one row left out", one, "", Keywords,
       "left out 1 bad row of frame (skip-bad-rows=True):\n  frame:3:2: not a number\n"},
      {"a row left out whose message names an option", marked, "", Dashes,
       "left out 1 bad row of frame (--skip-bad-rows):\n"
       "  frame:4:1: not a time; pass --time-format '%Y'\n"},
      {"more rows left out than are shown", skipped, "tarnvex-replay: ", Dashes,
       "tarnvex-replay: left out 7 bad rows of frame (--skip-bad-rows); the first:\n"
       "  frame:1:2: not a number\n  frame:2:2: not a number\n  frame:3:2: not a number\n"
       "  frame:4:2: not a number\n  frame:5:2: not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notes(c.context, c.lead, c.spell), c.notes);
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
            "left out 1 bad row of " + prices + " (skip-bad-rows):");
  EXPECT_NE(notes.find(prices + ":3:"), std::string::npos) << notes;
}

}  // namespace
}  // namespace tarnvex::replay
