// tarnvex-replay's layout options as a careless user gives them: given
// twice, before the file name, empty, out of range or in another form; and
// the messages about times that a file's rows get wrong. Each row of the
// table runs the built tool and checks its exit code and what it says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// One run of the tool and what it must give back. Cases() fills it by position, so a new field or
// a changed order shifts the meaning of each row there; a field added at the end with a default
// leaves the existing rows as they are.
struct OptionCase {
  // Shown in the trace of a failing check, so it should tell one row from the others. It holds a
  // bare pointer and needs text that outlives the table, as a string literal does.
  const char* name;
  std::string prices;     // written as prices.csv
  std::string arguments;  // after the tool's name; settings.toml is there too
  // In this table 0 goes with a run that finishes, even one that warns or leaves rows out, 1 with
  // rows of the price file that are refused, and 2 with a command line that is refused.
  int exitCode;
  // Searched for anywhere in the output, so a piece may stop in mid-sentence. A piece that ends in
  // a line break also pins the end of its message.
  std::string err;       // a piece standard error must hold ("" : it must be empty)
  // Rows that expect a refusal leave this out. The empty piece is found at position 0 of any text,
  // so standard output then goes unchecked.
  std::string out = {};  // a piece standard output must hold
};

// Well-formed rows whose times carry their own Z. Each case that uses them expects exit code 2, so
// the refusal has to come from the option and not from the file.
const char* kTicks =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,1.10002,1.10015\n"
    "2024-03-01T09:00:01Z,1.10004,1.10017\n";
// The same two rows with no names above them; the cases that use them name the fields through
// --columns.
const char* kNoHeader =
    "2024-03-01T09:00:00Z,1.10002,1.10015\n"
    "2024-03-01T09:00:01Z,1.10004,1.10017\n";
// Starts with a space because it is appended straight after the last argument of a case. The left
// side of that + must be a std::string, since two character pointers cannot be added.
const char* kRun = " -s settings.toml --open buy --summary-only";

// 301 rows a second apart, newest first, then one later than the row
// before: past the rows the order is decided by.
std::string NewestFirstThenForwards() {
  std::string text = "time,bid,ask\n";
  for (int i = 300; i >= 0; --i) {
    // 1709283600 is 2024-03-01 09:00:00 UTC, so the times run from 09:05:00 down to 09:00:00.
    text += std::to_string(1709283600 + i) + ",1.10002,1.10015\n";
  }
  return text + "1709283900,1.10002,1.10015\n";
}

std::vector<OptionCase> Cases() {
  return {
      {"--columns given twice: the last counts", kNoHeader,
       "inspect prices.csv --columns time,bid --columns time,bid,ask", 0, "",
       "            3: ask, named 'ask', first row '1.10015'"},
      {"the file name after --columns", kNoHeader,
       std::string("--columns time,bid,ask prices.csv") + kRun, 0, "", "Summary"},
      {"--columns and no file name", kNoHeader, std::string("--columns time,bid,ask") + kRun, 2,
       "tarnvex-replay: the price file is missing: --columns took one value, 'time,bid,ask', and "
       "no file name came before or after it (see --help)\n"},
      {"--time-format with a zone's abbreviation",
       "time,bid,ask\n2024-03-01 09:00:00 EST,1.10002,1.10015\n",
       std::string("prices.csv --time-format '%Y-%m-%d %H:%M:%S %Z'") + kRun, 2,
       "%Z reads a zone's abbreviation (EST, CEST), which names no single offset"},
      {"--time-format with %z: +0900 and +09:00",
       "time,bid,ask\n2024-03-01 09:00:00 +0900,1.10002,1.10015\n"
       "2024-03-01 08:00:01 +08:00,1.10004,1.10017\n",
       "inspect prices.csv --time-format '%Y-%m-%d %H:%M:%S %z'", 0, "",
       "last        2024-03-01 00:00:01.000 UTC"},
      {"--time-format with %z: an offset beyond 14 hours",
       "time,bid,ask\n2024-03-01 09:00:00 +9999,1.10002,1.10015\n",
       std::string("prices.csv --time-format '%Y-%m-%d %H:%M:%S %z'") + kRun, 1,
       "prices.csv:2:21: '2024-03-01 09:00:00 +9999' ends in an offset from UTC that is not "
       "+HH:MM, -HH:MM, +HHMM or -HHMM within 14 hours"},
      {"--time-format with %z: an offset of another form",
       "time,bid,ask\n2024-03-01 09:00:00 +1:5,1.10002,1.10015\n",
       std::string("prices.csv --time-format '%Y-%m-%d %H:%M:%S %z'") + kRun, 1,
       "prices.csv:2:21: '2024-03-01 09:00:00 +1:5' ends in an offset from UTC that is not"},
      {"--time-format with %z before the end", kTicks,
       std::string("prices.csv --time-format '%z %Y-%m-%d'") + kRun, 2,
       "the offset (%z) must end the format"},
      {"--utc-offset beyond 14 hours", kTicks, std::string("prices.csv --utc-offset +14:30") + kRun,
       2, "--utc-offset '+14:30': offsets run from -14:00 to +14:00, with minutes below 60"},
      {"--utc-offset +10:5", kTicks, std::string("prices.csv --utc-offset +10:5") + kRun, 2,
       "--utc-offset '+10:5': expected a sign, two digits of hours, a colon and two of minutes"},
      {"--utc-offset +1:5", kTicks, std::string("prices.csv --utc-offset +1:5") + kRun, 2,
       "--utc-offset '+1:5': expected a sign, two digits of hours"},
      {"--utc-offset +530", kTicks, std::string("prices.csv --utc-offset +530") + kRun, 2,
       "--utc-offset '+530': expected a sign, two digits of hours"},
      {"--utc-offset -14:00, the far end", "time,bid,ask\n2024-03-01 09:00:00,1.10002,1.10015\n",
       "inspect prices.csv --utc-offset -14:00", 0, "",
       "first       2024-03-01 23:00:00.000 UTC (line 2: '2024-03-01 09:00:00')"},
      {"--timezone empty", kTicks, std::string("prices.csv --timezone ''") + kRun, 2,
       "tarnvex-replay: --timezone: the value is empty"},
      {"--utc-offset empty", kTicks, std::string("prices.csv --utc-offset ''") + kRun, 2,
       "tarnvex-replay: --utc-offset: the value is empty"},
      {"a header of fewer fields than its rows: refused, not taken for a title",
       "time,bid,ask\n2024-03-01T09:00:00Z,1.10002,1.10015,x\n", std::string("prices.csv") + kRun,
       1,
       "tarnvex-replay: prices.csv:2:38: the row has 4 fields, the header 3 (--skip-bad-rows "
       "leaves such rows out)\n"},
      {"--skip-bad-rows with a bad first row",
       "time,bid,ask\nnot a time,1.10002,1.10015\n2024-03-01T09:00:00Z,1.10002,1.10015\n"
       "2024-03-01T09:00:01Z,1.10004,1.10017\n",
       std::string("prices.csv --skip-bad-rows") + kRun, 0,
       "tarnvex-replay: left out 1 bad row of prices.csv (--skip-bad-rows):\n"
       "  prices.csv:2:1: 'not a time' is not a time"},
      {"--skip-bad-rows with a bad first row, inspected",
       "time,bid,ask\nnot a time,1.10002,1.10015\n2024-03-01T09:00:00Z,1.10002,1.10015\n",
       "inspect prices.csv --skip-bad-rows", 0, "",
       "first       2024-03-01 09:00:00.000 UTC (line 3: '2024-03-01T09:00:00Z')"},
      {"a local time the clocks skipped, date and time in two columns",
       "Date,Time,Bid,Ask\n2024-03-10,01:59:00,1.10002,1.10015\n"
       "2024-03-10,02:30:00,1.10004,1.10017\n",
       std::string("prices.csv --timezone America/New_York") + kRun, 1,
       "prices.csv:3:1: the local time '2024-03-10 02:30:00' does not exist in America/New_York"},
      {"a time that goes backwards in a zone, both in its local time",
       "time,bid,ask\n2024-11-03 01:59:00,1.10002,1.10015\n2024-11-03 01:30:00,1.10004,1.10017\n",
       std::string("prices.csv --timezone America/New_York") + kRun, 1,
       "prices.csv:3:1: the time '2024-11-03 01:30:00' goes backwards: 2024-11-03 01:30:00.000 "
       "America/New_York on this row, 2024-11-03 01:59:00.000 America/New_York on the row "
       "before; rows must be in time order (--skip-bad-rows leaves such rows out)\n"},
      {"a time that goes forwards in a file newest first, past the rows that decide",
       NewestFirstThenForwards(), std::string("prices.csv") + kRun, 1,
       "prices.csv:303:1: the time '1709283900' goes forwards in a file that runs newest first: "
       "2024-03-01 09:05:00.000 UTC on this row, 2024-03-01 09:00:00.000 UTC on the row before; "
       "rows must be in one time order (--skip-bad-rows leaves such rows out)\n"},
      {"inspect of a file newest first: the replay reads it too",
       "time,bid,ask\n2024-03-01T09:00:02Z,1.10002,1.10015\n2024-03-01T09:00:01Z,1.10002,1.10015\n"
       "2024-03-01T09:00:00Z,1.10002,1.10015\n",
       "inspect prices.csv", 0, "",
       "order       newest first: replayed from the last row to the first, in time order"},
      // A whole number fits decimal commas as well as points.
      {"decimal commas beside whole numbers, without --decimal-comma",
       "time\tbid\task\n2024-03-01 09:00:00\t5132\t5132,5\n", "inspect prices.csv", 0, "",
       "numbers     decimal commas, points between thousands (1.234,56, as the first rows write "
       "them)"},
      {"decimal commas after a price with a decimal point",
       "time\tbid\task\n2024-03-01 09:00:00\t5132.25\t5132,5\n", std::string("prices.csv") + kRun,
       1,
       "prices.csv:2:29: the ask '5132,5' is not a number (the tool reads a decimal point; pass "
       "--decimal-comma for decimal commas)"},
      {"--decimal-comma in a file of commas", kTicks,
       std::string("prices.csv --decimal-comma") + kRun, 2,
       "--decimal-comma: the fields of prices.csv are separated by commas"},
      {"float noise in the prices and a PointSize far from their steps",
       "Price,Close,High,Low,Open\nTicker,XYZ,XYZ,XYZ,XYZ\nDatetime,,,,\n"
       "2024-01-02 14:30:00+00:00,185.6399993896484,185.6999969482422,185.5800018310547,"
       "185.6000061035156\n"
       "2024-01-02 15:30:00+00:00,185.6699981689453,185.6900024414062,185.6100006103516,"
       "185.6399993896484\n",
       "prices.csv -s settings.toml --open buy --summary-only --spread 2 --PointSize 0.00001", 0,
       "tarnvex-replay: warning: PointSize 0.00001 does not fit the prices of prices.csv: they "
       "move in steps of 0.01 or more (they are written with 13 decimals), which suggests a "
       "PointSize of 0.01"},
  };
}

TEST(ReplayPriceOptions, EachIsTakenOrRefusedWithWhatIsWrong) {
  // The loop keeps the returned vector alive until it ends, so the reference to each row stays
  // valid.
  for (const OptionCase& c : Cases()) {
    // Adds the name to each failure below it until this pass of the loop ends.
    SCOPED_TRACE(c.name);
    // Made anew for each row, so the files of one case are not written over those of another.
    ScratchDir dir;
    // The same settings for each row, so cases differ only in prices and arguments. A PointSize of
    // 0.00001 is the last decimal of prices such as 1.10002; the last case, whose prices move in
    // steps of 0.01, expects a warning about that value.
    dir.Write("settings.toml", Settings("StepPoints = 100000\nTakeProfitPoints = 100000\n"
                                        "PointSize = 0.00001"));
    dir.Write("prices.csv", c.prices);
    const Outcome run = dir.Replay(c.arguments);
    // EXPECT rather than ASSERT lets the remaining checks and rows run after a mismatch. Both
    // outputs are printed, since a wrong exit code is usually explained by one of them.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    // An empty piece would be found in any text, so silence needs its own comparison; without this
    // branch a stray warning would pass.
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace replay_test
