// The small public pieces a front builds on, through their headers: the
// names of paths and periods read back, the engine's time of nanoseconds,
// the quoting of echoed input and the size of a sweep's grid.
#include <gtest/gtest.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/grid.h>
#include <tarnvex/replay/quoting.h>
#include <tarnvex/replay/results.h>
#include <tarnvex/replay/vocabulary.h>

#include <string>
#include <vector>

namespace tarnvex::replay {
namespace {

TEST(Vocabulary, EveryNameReadsBackAsWhatItNames) {
  for (const Path path : kAllPaths) {
    EXPECT_EQ(FindPath(PathName(path)), path) << PathName(path);
  }
  for (const Period period : {Period::Day, Period::Week, Period::Month}) {
    EXPECT_EQ(FindPeriod(PeriodName(period)), period) << PeriodName(period);
  }
  EXPECT_EQ(FindPath("OHLC"), std::nullopt);
  EXPECT_EQ(FindPeriod("year"), std::nullopt);
}

TEST(Vocabulary, TheResultsNamesReadAsTheOutputsWriteThem) {
  EXPECT_STREQ(OrderTypeName(0), "buy");
  EXPECT_STREQ(OrderTypeName(1), "sell");
  std::vector<std::string> kinds;
  for (const EventKind kind :
       {EventKind::Open, EventKind::Modify, EventKind::Refused, EventKind::Close}) {
    kinds.emplace_back(EventKindName(kind));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"open", "modify", "refused", "close"}));
  for (const CloseReason reason : kCloseReasons) {
    EXPECT_STRNE(CloseReasonName(reason), "?");
  }
  for (const Refusal refusal : {Refusal::StopTooClose, Refusal::StopWrongSide,
                                Refusal::TargetTooClose, Refusal::TargetWrongSide}) {
    EXPECT_STRNE(RefusalName(refusal), "?");
  }
  // Every ranking reads back, and the list of them names each once.
  const std::string names = RankByNames();
  for (const RankBy by : {RankBy::Total, RankBy::ProfitFactor, RankBy::Expectancy, RankBy::Drawdown,
                          RankBy::Recovery, RankBy::WinRate}) {
    EXPECT_EQ(FindRankBy(RankByName(by)), by);
    EXPECT_NE(names.find(RankByName(by)), std::string::npos) << names;
  }
}

TEST(Vocabulary, TheTimeOfNanosecondsIsTheSecondsAnIsoTimeReadsAs) {
  struct Case {
    std::int64_t nanoseconds;
    double seconds;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {1'709'769'616'276'000'000, 1709769616.276},  // 2024-03-07T00:00:16.276Z
      {-500'000'000, -0.5},                         // half a second before 1970
      {-60'000'000'000, -60},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeOfNanoseconds(c.nanoseconds), c.seconds) << c.nanoseconds;
  }
}

TEST(Quoting, EchoedInputIsOneShortReadableLine) {
  struct Case {
    std::string text, quoted, name;
  };
  const std::vector<Case> cases = {
      {"1.5", "'1.5'", "1.5"},
      {"a\tb\nc", "'a\\tb\\nc'", "a\\tb\\nc"},
      {std::string("nul\0x", 5), "'nul\\x00x'", "nul\\x00x"},
      {"\xff", "'\\xFF'", "\\xFF"},
      {"back\\slash", "'back\\\\slash'", "back\\\\slash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteInput(c.text), c.quoted);
    EXPECT_EQ(QuoteName(c.text), c.name);
  }
  const std::string longText(10'000, 'x');
  const std::string quoted = QuoteInput(longText);
  EXPECT_EQ(quoted, "'" + std::string(kQuotedLength, 'x') + "...'");
  EXPECT_EQ(QuoteName(longText), longText);  // a file name is never cut
}

TEST(Grid, CountsTheCombinationsAndRefusesTooMany) {
  const SweepAxis step = ParseSweepAxis("StepPoints=10:100:10");
  const SweepAxis gap = ParseSweepAxis("StopGapPoints=5,10,15");
  EXPECT_EQ(CountCombinations({step, gap}), 30U);
  EXPECT_EQ(GridSize({step, gap}), 30U);
  // A grid too big to replay whole can still be drawn from, up to 64 bits.
  const SweepAxis wide = ParseSweepAxis("StepPoints=1:1000000:1");
  const SweepAxis other = ParseSweepAxis("StopGapPoints=1:1000:1");
  EXPECT_THROW(CountCombinations({wide, other}), UsageError);
  EXPECT_EQ(GridSize({wide, other}), 1'000'000'000U);
}

}  // namespace
}  // namespace tarnvex::replay
