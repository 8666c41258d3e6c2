// The HTML report: the escaping of what comes from the inputs, the choice
// of a heatmap's settings, and the page the built tool writes (read back
// by report_facts.py). Drawing it is the browser test's part.
#include <gtest/gtest.h>
#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/writers.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/html/html_escape.h"
#include "output/html/report_figures.h"
#include "replay_tool.h"
#include "util/json.h"

namespace replay_test {
namespace {

namespace replay = tarnvex::replay;

// The texts are std::string and not const char* so that a case can hold a NUL in its middle.
struct EscapeCase {
  const char* what;
  std::string in;
  std::string json;  // without the quotes around it
  std::string html;
};

// Each input goes through both escapers, since the same text lands in a script element as JSON and
// in the page as markup, and each place has its own dangerous characters.
TEST(ReportEscaping, NothingFromTheInputsCanEndTheScriptOrBecomeMarkup) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string replacement = "\xef\xbf\xbd";
  // Bytes that are not valid UTF-8 are replaced one by one, not as a group: the three bytes of a
  // surrogate give three replacement characters. A NUL has an escape in JSON but is replaced in
  // HTML. Some literals are split in two because a hex escape takes in every hex digit after it:
  // without the split, the letter b would become part of the byte before it.
  const std::vector<EscapeCase> cases = {
      {"plain", "ticks.csv", "ticks.csv", "ticks.csv"},
      {"a closing script tag", "</script>", "\\u003c/script\\u003e", "&lt;/script&gt;"},
      {"a comment", "<!--", "\\u003c!--", "&lt;!--"},
      {"an ampersand", "a&amp;b", "a\\u0026amp;b", "a&amp;amp;b"},
      {"quotes and a backslash", R"("'\)", R"(\"'\\)", R"(&quot;&#39;\)"},
      {"control characters", "a\nb\tc\x01", R"(a\u000ab\u0009c\u0001)", "a\nb\tc\x01"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a\\u2028b\\u2029", "a&#x2028;b&#x2029;"},
      {"other UTF-8 kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"a byte that starts nothing",
       "a\xff"
       "b",
       "a" + replacement + "b", "a" + replacement + "b"},
      {"an overlong slash", "\xc0\xaf", replacement + replacement, replacement + replacement},
      {"a surrogate", "\xed\xa0\x80", replacement + replacement + replacement,
       replacement + replacement + replacement},
      {"a sequence cut short", "x\xe2\x80", "x" + replacement + replacement,
       "x" + replacement + replacement},
      {"past U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement,
       replacement + replacement + replacement + replacement},
      {"a NUL", std::string("a\0b", 3), "a\\u0000b", "a" + replacement + "b"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // JsonString adds the quotes itself, so they are put around the expected text here.
    EXPECT_EQ(replay::JsonString(c.in, replay::JsonFor::Script), "\"" + c.json + "\"");
    EXPECT_EQ(replay::HtmlEscape(c.in), c.html);
  }
}

// One request for a heatmap and what it should choose. x and y are positions in the list of swept
// axes, not values of a setting; a case with an error leaves them uncompared.
struct HeatmapCase {
  const char* request;
  std::size_t axes;  // the first of StepPoints, UseTrailing, StopGapPoints
  std::size_t x;
  int y;              // -1: none
  const char* error;  // part of the message, or nullptr
};

TEST(ReportHeatmap, TheTwoSettingsAreSweptOnesNamedOnce) {
  const std::vector<HeatmapCase> cases = {
      {"", 3, 0, 1, nullptr},
      {"", 1, 0, -1, nullptr},
      {"UseTrailing,StepPoints", 3, 1, 0, nullptr},
      {" StopGapPoints , UseTrailing ", 3, 2, 1, nullptr},
      {"StopGapPoints", 3, 2, -1, nullptr},
      {"", 0, 0, -1, "give sweep"},
      {"Nope,StepPoints", 3, 0, -1,
       "'Nope' is not swept; the swept settings are: StepPoints, UseTrailing, StopGapPoints"},
      {"TakeProfitPoints", 3, 0, -1, "'TakeProfitPoints' is not swept"},
      {"StepPoints,StepPoints", 3, 0, -1, "StepPoints is named twice"},
      {"StepPoints,UseTrailing,StopGapPoints", 3, 0, -1, "a heatmap has two settings"},
      {"StepPoints,", 3, 0, -1, "'' is not swept"},
  };
  const std::vector<replay::SweepAxis> all = {replay::ParseSweepAxis("StepPoints=30,40"),
                                              replay::ParseSweepAxis("UseTrailing=0,1"),
                                              replay::ParseSweepAxis("StopGapPoints=20,40")};
  for (const HeatmapCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.request + "' over " + std::to_string(c.axes) + " axes");
    const std::vector<replay::SweepAxis> axes(all.begin(),
                                              all.begin() + static_cast<std::ptrdiff_t>(c.axes));
    if (c.error != nullptr) {
      try {
        (void)replay::ChooseHeatmapAxes(c.request, axes);
        ADD_FAILURE() << "no error";
      } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      }
      continue;
    }
    const replay::HeatmapAxes chosen = replay::ChooseHeatmapAxes(c.request, axes);
    EXPECT_EQ(chosen.x, c.x);
    EXPECT_EQ(chosen.y.has_value() ? static_cast<int>(*chosen.y) : -1, c.y);
  }
}

TEST(ReportFigures, EachFigureHasItsOwnKeyAndAFormatThePageKnows) {
  // Counts how often a key turns up. A plain set would hide a duplicate, while here the second one
  // makes the count 2 and the failure names the key.
  std::map<std::string, int> keys;
  for (const replay::ReportFigure& figure : replay::SummaryFigures(replay::Summary{})) {
    ++keys[figure.key];
    const std::string format = figure.format;
    // A format outside this list fails here, so a new one has to be added to this test as well as
    // to the page.
    EXPECT_TRUE(format == "count" || format == "points" || format == "duration" ||
                format == "ratio" || format == "percent" || format == "size")
        << figure.key << ": " << format;
  }
  for (const auto& [key, count] : keys) {
    EXPECT_EQ(count, 1) << key;
  }
}

// The report reads every figure through the table of figures: each one it
// shows is a figure of the table, with the table's value (none where it
// means nothing: a largest loss without a loss, a drawdown without orders).
TEST(ReportFigures, EachIsAFigureOfTheTableWithItsValue) {
  replay::Summary summary;
  summary.orders = 4;
  summary.wins = 3;
  summary.losses = 1;
  summary.totalPoints = 12.5;
  summary.averagePoints = 3.125;
  summary.largestLoss = -7;
  summary.timeInTrade = 3600;
  summary.averageTimeInTrade = 900;
  replay::Statistics statistics;
  statistics.orders = 4;
  statistics.winRate = 0.75;
  statistics.profitFactor = 2.75;
  statistics.expectancy = 3.125;
  statistics.maxDrawdown.points = 7;
  statistics.longestLosingRun = 1;
  statistics.longestInTrade = 1800;
  std::set<std::string> shown;
  for (const replay::ReportFigure& figure : replay::SummaryFigures(summary, statistics)) {
    SCOPED_TRACE(figure.key);
    const replay::Figure* table = replay::FindFigure(figure.figure);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(shown.insert(figure.figure).second);
    const std::optional<double> value = table->read(summary, statistics);
    if (value) {
      EXPECT_EQ(figure.value, *value);
    } else {
      EXPECT_TRUE(std::isnan(figure.value));
    }
  }
  // Without orders the figures that need them are none.
  for (const replay::ReportFigure& figure : replay::SummaryFigures(replay::Summary{})) {
    const std::string key = figure.key;
    if (key == "largest_loss" || key == "max_drawdown" || key == "losing_run") {
      EXPECT_TRUE(std::isnan(figure.value)) << key;
    }
  }
}

// Facts about a page, from report_facts.py.
std::map<std::string, std::string> Facts(const ScratchDir& dir, const std::string& page) {
  // The macros are string literals that join with their neighbours into one command. The paths
  // stand between plain single quotes, so a page name given here must not contain one; a name like
  // that needs ShellWord.
  const Outcome run = dir.Run("'" REPLAY_PYTHON "' '" REPORT_FACTS "' '" + dir.Path(page) + "'");
  // An ASSERT cannot be used in a function that returns a value. If the script fails, the test
  // goes on with the facts it has, and a missing one makes facts.at throw, which fails the test
  // too.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> facts;
  std::istringstream lines(run.out);
  // The line is cut at its first space, so a value may hold more spaces: 'mode run' gives the key
  // mode and the value run. A line without a space is a key with an empty value.
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    facts[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return facts;
}

// Two lower-case digits per byte: 'a' gives 61 and the byte 0xff gives ff. Texts with line
// separators or odd bytes can then be compared as plain words on one line.
std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // Where char is signed, 0xff would be -1 and the shift below would give an index outside the
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4U];
    out += kDigits[byte & 0xFU];
  }
  return out;
}

// Text as one word for the shell, whatever it holds.
std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote is added and the word is opened again: a'b becomes 'a'\''b'.
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// Three ticks a second apart and one buy: nothing acts on it.
const char* kTicks =
    "time,bid,ask\n"
    "1709280000,100.00,100.02\n"
    "1709280001,100.05,100.07\n"
    "1709280002,99.98,100.00\n";

// The tool says when it was built without the charting library.
bool ReportBuiltIn(const ScratchDir& dir) {
  // The probe files have names of their own, so a test that later checks that no page.html exists
  // is not misled by this run.
  dir.Write("probe.csv", kTicks);
  dir.Write("probe.toml", Settings(""));
  const Outcome run = dir.Replay("probe.csv -s probe.toml --open buy --report probe.html");
  // The exit code is not looked at. A run that fails for another reason counts as built in, and
  // the test that follows reports the failure.
  return run.err.find("built without the charting library") == std::string::npos;
}

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in: inside a
// helper they would leave the helper and the test would run on. Under CI a missing library fails
// the test, since a skip there could go unnoticed.
#define REQUIRE_REPORT(dir)                                                         \
  if (!ReportBuiltIn(dir)) {                                                        \
    if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") { \
      FAIL() << "tarnvex-replay was built without the charting library";            \
    }                                                                               \
    GTEST_SKIP() << "tarnvex-replay was built without the charting library "        \
                    "(npm ci in tools/replay/report, then cmake again)";            \
  }

// The name takes the whole way through the tool: from the command line into the page, then back
// through the script that reads the page.
TEST(ReportPage, ACraftedFileNameStaysTextInTheTitleAndTheData) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  // Directories spell a name that would end the data's script element and
  // open a script of its own, with separators that once ended a line of
  // script and a byte that is not UTF-8.
  const std::string name =
      "a</script><script>alert(1)</script><!--\xe2\x80\xa8<b>\xe2\x80\xa9&amp;\"'\xff/ticks.csv";
  // The slashes in the closing tags split the name into nested directories, the first of them
  // 'a<'. They all have to exist before the file is written, so everything up to the last slash is
  // created.
  std::filesystem::create_directories(dir.Path(name.substr(0, name.rfind('/'))));
  dir.Write(name, kTicks);
  dir.Write("settings.toml", Settings(""));
  const Outcome run =
      dir.Replay(ShellWord(name) + " -s settings.toml --open buy --report page.html");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto facts = Facts(dir, "page.html");
  // The file name holds the byte 0xff, so the page is valid only if that byte was replaced on the
  // way in.
  EXPECT_EQ(facts.at("valid_utf8"), "1");
  // The data, the library and the page's script: no other element opens
  // or closes, no comment opens, no raw line separator is left.
  EXPECT_EQ(facts.at("script_opens"), "3");
  EXPECT_EQ(facts.at("script_closes"), "3");
  EXPECT_EQ(facts.at("comment_opens"), "0");
  EXPECT_EQ(facts.at("line_separators"), "0");
  // What a reader of the data should get back: the same name, unescaped, with the one bad byte
  // turned into U+FFFD.
  const std::string shown =
      "a</script><script>alert(1)</script><!--\xe2\x80\xa8<b>\xe2\x80\xa9&amp;\"'\xef\xbf\xbd/"
      "ticks.csv";
  EXPECT_EQ(facts.at("prices_hex"), Hex(shown));
  // The title is compared as it stands in the page, still escaped. The '&amp;' of the name must
  // come out as '&amp;amp;'; a single '&amp;' would show as a bare ampersand and change the name.
  EXPECT_EQ(facts.at("title_hex"),
            Hex("tarnvex-replay: a&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!--"
                "&#x2028;&lt;b&gt;&#x2029;&amp;amp;&quot;&#39;\xef\xbf\xbd/ticks.csv"));
}

TEST(ReportPage, ABigRunKeepsFewBucketsPerOrderAndEveryExtreme) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  // 400 buys open at the first of 2000 ticks a second apart and stay open
  // to the end: 400 charts of 1000 buckets each from the recorder, more
  // than the report keeps, so it widens each to 500 buckets of 4 s. The
  // bid walks over 100.00 to 101.00 in a scrambled order; the extremes
  // must survive the widening.
  std::string ticks = "time,bid,ask\n";
  for (int i = 0; i < 2000; ++i) {
    // 37 and 101 have no common factor, so any 101 ticks in a row visit each value from 10000 to
    // 10100 once. Tick 1 has a bid of 100.37 and an ask of 100.39.
    const int cents = 10000 + (i * 37) % 101;
    // The prices are put together from whole cents, with a zero in front of a single digit, so
    // that 10005 becomes 100.05 and not 100.5.
    ticks += std::to_string(1709280000 + i) + "," + std::to_string(cents / 100) + "." +
             (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100) + "," +
             std::to_string((cents + 2) / 100) + "." + ((cents + 2) % 100 < 10 ? "0" : "") +
             std::to_string((cents + 2) % 100) + "\n";
  }
  std::string orders = "time,type\n";
  for (int i = 0; i < 400; ++i) {
    orders += "1709280000,buy\n";
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv", orders);
  // Far more than the 1.00 the bid moves over, so the step does not come into play and the orders
  // last to the end.
  dir.Write("settings.toml", Settings("StepPoints = 100000"));
  const Outcome run =
      dir.Replay("ticks.csv -s settings.toml -o orders.csv --summary-only --report page.html");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("orders"), "400");
  EXPECT_EQ(facts.at("charts"), "400");
  // 2000 seconds in buckets of 4 s make 500 for each order, and 400 orders make 200000 in all.
  EXPECT_EQ(facts.at("max_buckets"), "500");
  EXPECT_EQ(facts.at("total_buckets"), "200000");
  EXPECT_EQ(facts.at("widths"), "4");
  // Prices are held as whole numbers of this unit: 10000 stands for 100.00.
  EXPECT_EQ(facts.at("unit"), "0.01");
  // The lowest and highest values of the walk; the ask is 2 cents above the bid on every tick.
  // Widening must take the minimum and the maximum of the buckets it joins, or these would be
  // lost.
  EXPECT_EQ(facts.at("first_bid_low"), "10000");
  EXPECT_EQ(facts.at("first_bid_high"), "10100");
  EXPECT_EQ(facts.at("first_ask_low"), "10002");
  EXPECT_EQ(facts.at("first_ask_high"), "10102");
  // Indexes start at 0, so the last tick, 1999 seconds after the first, falls in bucket 1999 / 4 =
  // 499.
  EXPECT_EQ(facts.at("first_last_index"), "499");
}

TEST(ReportPage, AShortRunKeepsItsPricesAsTheyAre) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml --open buy --report page.html");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("mode"), "run");
  EXPECT_EQ(facts.at("runs"), "ticks");
  // Three ticks need no widening: the buckets stay one second wide and the last has index 2. The
  // lowest bid of 99.98 is kept as 9998.
  EXPECT_EQ(facts.at("widths"), "1");
  EXPECT_EQ(facts.at("first_bid_low"), "9998");
  EXPECT_EQ(facts.at("first_bid_high"), "10005");
  EXPECT_EQ(facts.at("first_ask_high"), "10007");
  EXPECT_EQ(facts.at("first_last_index"), "2");
  // The open and the close at the end of data, even with --summary-only
  // off or on: the report needs the events.
  EXPECT_EQ(facts.at("events_first_order"), "2");
  // Writes over the same page.html, so the facts are read again below.
  ASSERT_EQ(dir.Replay("ticks.csv -s settings.toml --open buy --summary-only --report page.html")
                .exitCode,
            0);
  EXPECT_EQ(Facts(dir, "page.html").at("events_first_order"), "2");
}

TEST(ReportPage, TheChartIsTheSameWithOrWithoutTheReport) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("settings.toml", Settings(""));
  const std::string sample = REPLAY_SAMPLE_DIR;
  // The sample's folder is quoted in case its path holds spaces. The space at the end separates
  // these arguments from the options added to them.
  const std::string run = "'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" +
                          sample + "/orders.csv' --summary-only ";
  ASSERT_EQ(dir.Replay(run + "--chart alone.svg").exitCode, 0);
  ASSERT_EQ(dir.Replay(run + "--chart with.svg --report page.html").exitCode, 0);
  // The files are compared as text, so any change that the report makes to the recorded data or to
  // the drawing shows up.
  EXPECT_EQ(ReadText(dir.Path("alone.svg")), ReadText(dir.Path("with.svg")));
}

TEST(ReportPage, ASweepReportHoldsItsRowsAndTheHeatmapAsked) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --sweep StepPoints=10,20,30 --sweep UseTrailing=0,1 "
      "--heatmap UseTrailing,StepPoints --report page.html");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("mode"), "sweep");
  // Axes keep the order of the --sweep options, whatever the heatmap asks for.
  EXPECT_EQ(facts.at("axes"), "StepPoints,UseTrailing");
  // Positions in the axes above: UseTrailing is 1 and was named first, so it becomes x.
  EXPECT_EQ(facts.at("heatmap"), "1,0");
  // Three steps times two values of UseTrailing.
  EXPECT_EQ(facts.at("rows"), "6");
  EXPECT_EQ(facts.at("complete"), "1");
  EXPECT_EQ(facts.at("folds"), "0");
}

// A walk-forward's page holds what its text says: the folds with the
// weekend's skipped, each choice and its change, the stitched equity and
// its total in money. Thursday's ticks go down, Friday's and Monday's up.
TEST(ReportPage, AWalkForwardReportHoldsItsFoldsSkippedWindowsAndEquity) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  std::string ticks = "time,bid,ask\n";
  // Each day gets the same six ticks, so an order's result depends on the step and not on the day.
  // 9 and 10 March have no rows at all and make the gap of the weekend.
  for (const char* day : {"2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12"}) {
    for (const char* row :
         {"T09:00:00Z,99.98,100.00", "T09:00:01Z,100.25,100.27", "T09:00:02Z,100.53,100.55",
          "T09:00:03Z,100.47,100.49", "T09:00:04Z,100.33,100.35", "T09:00:05Z,99.80,99.82"}) {
      ticks += std::string(day) + row + "\n";
    }
  }
  dir.Write("ticks.csv", ticks);
  dir.Write("orders.csv",
            "time,type\n2024-03-07T09:00:00Z,buy\n2024-03-08T09:00:00Z,buy\n"
            "2024-03-11T09:00:00Z,buy\n2024-03-12T09:00:00Z,buy\n");
  dir.Write("settings.toml", Settings("StopGapPoints = 0\nTakeProfitPoints = 1000"));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --sweep StepPoints=10,30 --walk-forward 1d:1d "
      "--point-value 2 --currency USD --report page.html --csv wf.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("mode"), "walkForward");
  EXPECT_EQ(facts.at("currency"), "USD");
  // Six days from 7 to 12 March give five folds of 1d:1d. Those numbered 2, 3 and 4 have 9 or 10
  // March in a window and are skipped, which leaves the folds that test on 8 and 12 March.
  EXPECT_EQ(facts.at("folds"), "5");
  EXPECT_EQ(facts.at("skipped"), "2,3,4");
  // Every day goes as A: step 10 makes +47 and step 30 -20, so both folds
  // that ran choose 10 and nothing changes.
  EXPECT_EQ(facts.at("chosen_settings"), "10;-;-;-;10");
  EXPECT_EQ(facts.at("changed"), "");
  EXPECT_EQ(facts.at("changes"), "0");
  EXPECT_EQ(facts.at("equity"), "2");
  // Two test days of +47 points each make 94, and at 2 USD a point that is 188.00.
  EXPECT_NE(run.out.find("in money: total +188.00 USD"), std::string::npos) << run.out;
  EXPECT_EQ(facts.at("stitched_money"), "+188.00");
  // The heatmap of a sweep has no place in it.
  const Outcome heatmap = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --sweep StepPoints=10,30 --walk-forward 1d:1d "
      "--report other.html --heatmap StepPoints");
  // The exit code of a usage error. The request is refused before a page is written, as the check
  // on other.html shows.
  EXPECT_EQ(heatmap.exitCode, 2);
  EXPECT_NE(heatmap.err.find("a walk-forward's report has none"), std::string::npos) << heatmap.err;
  EXPECT_FALSE(Exists(dir.Path("other.html")));
}

// Money in a replay's page: the summary's and each order's, as the text
// writes them.
TEST(ReportPage, AReplayInMoneyCarriesItsMoney) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --point-value 0.125 --currency EUR --report "
      "page.html");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("currency"), "EUR");
  // The amount is taken from the page and looked up in the text, so the two are held to the same
  // rounding and sign without a fixed number here.
  EXPECT_NE(run.out.find("(" + facts.at("money_first_order") + " EUR)"), std::string::npos)
      << run.out << facts.at("money_first_order");
  EXPECT_NE(run.out.find("total money      " + facts.at("money_total") + " EUR"), std::string::npos)
      << run.out;
  // Without a point value the page says nothing of money.
  ASSERT_EQ(dir.Replay("ticks.csv -s settings.toml --open buy --report page.html").exitCode, 0);
  facts = Facts(dir, "page.html");
  EXPECT_EQ(facts.at("currency"), "-");
  EXPECT_EQ(facts.at("money_total"), "-");
}

struct UsageCase {
  const char* arguments;
  const char* message;
};

TEST(ReportOptions, MisusedOptionsAreUsageErrorsAndWriteNothing) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  // The first case lacks the sweep, the second the report, and the third asks for a setting that
  // the sweep does not vary.
  const std::vector<UsageCase> cases = {
      {"--heatmap StepPoints,UseTrailing --report page.html", "give --sweep and --report"},
      {"--sweep StepPoints=10,20 --heatmap StepPoints", "give --sweep and --report"},
      {"--sweep StepPoints=10,20 --report page.html --heatmap UseTrailing",
       "'UseTrailing' is not swept; the swept settings are: StepPoints"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml --open buy ") + c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The cases share one directory, so a page left by an earlier case would be found here as
    // well.
    EXPECT_FALSE(Exists(dir.Path("page.html")));
  }
}

TEST(ReportOptions, AReportOnStandardOutputIsTheOnlyThingThere) {
  ScratchDir dir;
  REQUIRE_REPORT(dir);
  dir.Write("ticks.csv", kTicks);
  dir.Write("settings.toml", Settings(""));
  // A single replay and a sweep write their text in different ways, and both have to keep it off
  // standard output.
  for (const char* sweep : {"", "--sweep StepPoints=10,20 "}) {
    SCOPED_TRACE(sweep);
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml --open buy ") + sweep + "--report -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A search from the back that starts at 0 can match at the very beginning alone, so any text
    // printed before the page fails this.
    EXPECT_EQ(run.out.rfind("<!DOCTYPE html>\n", 0), 0u) << run.out.substr(0, 200);
    // '</html>' and its newline are 8 characters, so nothing may follow the page either.
    EXPECT_EQ(run.out.substr(run.out.size() - 8), "</html>\n");
  }
}

}  // namespace
}  // namespace replay_test
