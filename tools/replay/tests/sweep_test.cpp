// The ranking of a sweep, the neighbours' figures and the draws of a
// random search, on rows made up by hand.
#include "analysis/sweep.h"

#include <gtest/gtest.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/settings.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ranking.h"
#include "analysis/sweep_grid.h"

namespace tarnvex::replay {
namespace {

// Two axes of three values each: combination a * 3 + b.
std::vector<SweepAxis> Grid3x3() {
  return {SweepAxis{FindSetting("StepPoints"), {10, 20, 30}, {"10", "20", "30"}},
          SweepAxis{FindSetting("StopGapPoints"), {1, 2, 3}, {"1", "2", "3"}}};
}

// A row of one path with the figures the rankings read.
struct Figures {
  double total = 0;
  std::size_t orders = 1;
  std::optional<double> profitFactor = 1;
  std::optional<double> expectancy = 0;
  double drawdown = 0;
  std::optional<double> recovery = 0;
  std::optional<double> winRate = 0.5;
};

SweepRow Row(std::uint64_t combination, const Figures& f) {
  SweepRow row{combination, {}, {}, {}, f.total};
  Summary summary;
  summary.orders = f.orders;
  summary.totalPoints = f.total;
  row.perPath.push_back(summary);
  Statistics statistics;
  statistics.orders = f.orders;
  statistics.total = f.total;
  statistics.profitFactor = f.profitFactor;
  statistics.expectancy = f.expectancy;
  statistics.maxDrawdown.points = f.drawdown;
  statistics.recoveryFactor = f.recovery;
  statistics.winRate = f.winRate;
  row.statistics.push_back(statistics);
  return row;
}

SweepTable Results(std::vector<SweepRow> rows, Ranking ranking) {
  SweepTable results;
  results.axes = Grid3x3();
  results.ranking = ranking;
  results.grid = 9;
  results.replayed = rows.size();
  results.rows = std::move(rows);
  return results;
}

std::vector<std::uint64_t> RankedCombinations(const SweepTable& results) {
  std::vector<std::uint64_t> order;
  for (const SweepRow& row : results.rows) {
    order.push_back(row.combination);
  }
  return order;
}

struct NeighbourCase {
  std::uint64_t combination;
  std::size_t count;
  double worst;
  double median;
};

// Totals on the grid (rows StepPoints 10, 20, 30; columns StopGapPoints
// 1, 2, 3), a peak of 90 in the middle:
//   10 20 30
//   40 90 50
//   60 70 80
// The middle's neighbours are 20, 40, 50 and 70: the worst 20, the median
// of four the worse of the middle two, 40. A corner has two neighbours, an
// edge three.
TEST(SweepNeighbours, WorstAndMedianOnA3x3Grid) {
  const double totals[9] = {10, 20, 30, 40, 90, 50, 60, 70, 80};
  const std::vector<NeighbourCase> cases = {
      {0, 2, 20, 20}, {1, 3, 10, 30}, {2, 2, 20, 20}, {3, 3, 10, 60}, {4, 4, 20, 40},
      {5, 3, 30, 80}, {6, 2, 40, 40}, {7, 3, 60, 80}, {8, 2, 50, 50},
  };
  std::vector<SweepRow> rows;
  for (std::uint64_t c = 0; c < 9; ++c) {
    rows.push_back(Row(c, Figures{totals[c]}));
  }
  SweepTable results = Results(rows, Ranking{RankBy::Total, 0, true});
  RankSweep(results);
  EXPECT_EQ(RankedCombinations(results), (std::vector<std::uint64_t>{4, 8, 7, 6, 5, 3, 2, 1, 0}));
  for (const NeighbourCase& c : cases) {
    SCOPED_TRACE("combination " + std::to_string(c.combination));
    const auto row = std::find_if(results.rows.begin(), results.rows.end(), [&](const SweepRow& r) {
      return r.combination == c.combination;
    });
    ASSERT_NE(row, results.rows.end());
    EXPECT_EQ(row->neighbours.count, c.count);
    EXPECT_EQ(row->neighbours.worst, c.worst);
    EXPECT_EQ(row->neighbours.median, c.median);
  }
}

// Under the drawdown the smallest is best, so the worst neighbour is the
// deepest; a neighbour that was not replayed (a random search) is none,
// one left out by --min-orders still counts.
TEST(SweepNeighbours, FollowTheRankingAndTheRowsThatExist) {
  std::vector<SweepRow> rows;
  const double drawdowns[9] = {5, 1, 5, 2, 0, 9, 5, 3, 5};
  for (std::uint64_t c = 0; c < 9; ++c) {
    if (c != 1) {  // not replayed
      Figures f;
      f.drawdown = drawdowns[c];
      f.orders = c == 3 ? 0 : 4;
      rows.push_back(Row(c, f));
    }
  }
  SweepTable results = Results(rows, Ranking{RankBy::Drawdown, 1, true});
  RankSweep(results);
  EXPECT_EQ(results.leftOut, 1u);
  // 4 (0) first, then 7 (3), then the fives in combination order, 5 (9) last.
  EXPECT_EQ(RankedCombinations(results), (std::vector<std::uint64_t>{4, 7, 0, 2, 6, 8, 5}));
  const SweepRow& middle = results.rows.front();
  // Around 4: 3 (2, left out but a neighbour), 5 (9), 7 (3); 1 is missing.
  EXPECT_EQ(middle.neighbours.count, 3u);
  EXPECT_EQ(middle.neighbours.worst, 9);
  EXPECT_EQ(middle.neighbours.median, 3);
}

struct RankCase {
  const char* name;
  RankBy by;
  std::size_t minOrders;
  std::vector<std::uint64_t> expected;
};

// Five combinations with figures that order differently under each
// ranking; none (unset) ranks last, ties keep the combination order.
TEST(SweepRanking, EachFigureOrdersTheCombinations) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Figures> figures = {
      //    total orders  PF          expectancy  dd  recovery  win rate
      Figures{30, 3, 2.0, 10.0, 15, 2.0, 2.0 / 3},
      Figures{45, 9, 1.5, 5.0, 30, 1.5, 5.0 / 9},
      Figures{30, 2, inf, 15.0, 0, inf, 1.0},
      Figures{0, 0, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
      Figures{-10, 4, 0.5, -2.5, 20, -0.5, 0.25},
  };
  const std::vector<RankCase> cases = {
      {"total, ties in combination order", RankBy::Total, 0, {1, 0, 2, 3, 4}},
      {"profit factor, infinite first, none last", RankBy::ProfitFactor, 0, {2, 0, 1, 4, 3}},
      {"expectancy", RankBy::Expectancy, 0, {2, 0, 1, 4, 3}},
      {"drawdown, the smallest first", RankBy::Drawdown, 0, {2, 3, 0, 4, 1}},
      {"recovery", RankBy::Recovery, 0, {2, 0, 1, 4, 3}},
      {"win rate", RankBy::WinRate, 0, {2, 0, 1, 4, 3}},
      {"at least 3 orders", RankBy::Total, 3, {1, 0, 4}},
      {"at least 4 orders by drawdown", RankBy::Drawdown, 4, {4, 1}},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SweepRow> rows;
    for (std::uint64_t i = 0; i < figures.size(); ++i) {
      rows.push_back(Row(i, figures[i]));
    }
    std::reverse(rows.begin(), rows.end());  // the order they come in does not matter
    SweepTable results = Results(rows, Ranking{c.by, c.minOrders, false});
    RankSweep(results);
    EXPECT_EQ(RankedCombinations(results), c.expected);
    EXPECT_EQ(results.leftOut, figures.size() - c.expected.size());
  }
}

TEST(SweepRanking, NamesReadBack) {
  for (const std::string name :
       {"total", "profit-factor", "expectancy", "drawdown", "recovery", "win-rate"}) {
    const auto by = FindRankBy(name);
    ASSERT_TRUE(by) << name;
    EXPECT_EQ(RankByName(*by), name);
  }
  EXPECT_FALSE(FindRankBy("Total"));
  EXPECT_FALSE(FindRankBy("profit_factor"));
}

// The generator is splitmix64: from seed 0 its first number is
// 0xe220a8397b1dcdaf, whose remainder by 10^18 is the first draw. Draws
// pinned here must come out the same on every machine.
TEST(SweepSearch, DrawsAreFixedByTheSeed) {
  EXPECT_EQ(DrawCombinations(kMostGrid, 1, 0),
            (std::vector<std::uint64_t>{0xe220a8397b1dcdafU % kMostGrid}));
  EXPECT_EQ(DrawCombinations(1000, 5, 7), (std::vector<std::uint64_t>{203, 346, 487, 674, 804}));
  EXPECT_EQ(
      DrawCombinations(kMostGrid, 3, 2024),
      (std::vector<std::uint64_t>{487996472437173461U, 507758030568793471U, 793612131670815442U}));
  const std::vector<std::uint64_t> drawn = DrawCombinations(1000, 50, 7);
  EXPECT_EQ(drawn, DrawCombinations(1000, 50, 7));
  EXPECT_NE(drawn, DrawCombinations(1000, 50, 8));
  ASSERT_EQ(drawn.size(), 50u);
  EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
  EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end()) << "drawn twice";
  EXPECT_LT(drawn.back(), 1000u);
  EXPECT_EQ(DrawCombinations(6, 6, 3), AllCombinations(6));
  EXPECT_EQ(DrawCombinations(6, 100, 3), AllCombinations(6));
}

TEST(SweepSearch, DrawsCoverTheGridEvenly) {
  // 20000 draws of 1 from 3 over many seeds: each value a third of the
  // time, within 3%.
  std::size_t counts[3] = {};
  for (std::uint64_t seed = 0; seed < 20000; ++seed) {
    ++counts[DrawCombinations(3, 1, seed).front()];
  }
  for (const std::size_t count : counts) {
    EXPECT_NEAR(static_cast<double>(count), 20000.0 / 3, 200);
  }
}

TEST(SweepSearch, PartsShareTheCombinationsOutOnce) {
  const std::vector<std::uint64_t> all = DrawCombinations(100000, 1001, 5);
  std::vector<std::uint64_t> joined;
  for (std::size_t k = 1; k <= 4; ++k) {
    const std::vector<std::uint64_t> share = ShareOf(all, k, 4);
    EXPECT_EQ(share.size(), k == 1 ? 251u : 250u);
    joined.insert(joined.end(), share.begin(), share.end());
  }
  std::sort(joined.begin(), joined.end());
  EXPECT_EQ(joined, all);
}

TEST(SweepSearch, TheValuesOfACombination) {
  const std::vector<SweepAxis> axes = Grid3x3();
  EXPECT_EQ(CombinationValues(axes, 0), (std::vector<double>{10, 1}));
  EXPECT_EQ(CombinationValues(axes, 5), (std::vector<double>{20, 3}));
  EXPECT_EQ(CombinationValues(axes, 8), (std::vector<double>{30, 3}));
  EXPECT_EQ(GridSize(axes), 9u);
}

// Parts of the 3x3 grid in three: part k holds combinations k-1, k+2, k+5.
std::vector<SweepPart> ThreeParts() {
  std::vector<SweepPart> parts;
  for (std::size_t k = 1; k <= 3; ++k) {
    SweepPart part;
    part.part = k;
    part.parts = 3;
    part.identity = SweepIdentity{"a", "b", "c", "d", "e"};
    std::vector<SweepRow> rows;
    for (std::uint64_t c = k - 1; c < 9; c += 3) {
      rows.push_back(Row(c, Figures{static_cast<double>(c)}));
    }
    part.results = Results(std::move(rows), Ranking{});
    part.results.replayed = 9;
    parts.push_back(std::move(part));
  }
  return parts;
}

struct JoinCase {
  const char* name;
  std::vector<std::uint64_t> second;  // the combinations part 2 holds
};

// Merge takes from each part its share of the sweep and nothing else: a
// part that holds a combination twice, one of another part's or too few
// is refused, naming it, whatever its other fields say.
TEST(SweepParts, EachPartHoldsItsShareAndNothingElse) {
  const std::vector<std::string> files = {"p1.json", "p2.json", "p3.json"};
  const SweepTable merged = MergeParts(ThreeParts(), files);
  EXPECT_EQ(merged.rows.size(), 9u);
  const std::vector<JoinCase> cases = {
      {"a combination twice", {1, 4, 4}}, {"another part's combination", {1, 4, 8}},
      {"one left out", {1, 4}},           {"one more", {1, 4, 7, 0}},
      {"out of order", {4, 1, 7}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SweepPart> parts = ThreeParts();
    parts[1].results.rows.clear();
    for (const std::uint64_t combination : c.second) {
      parts[1].results.rows.push_back(Row(combination, Figures{}));
    }
    try {
      MergeParts(std::move(parts), files);
      ADD_FAILURE() << "merged";
    } catch (const InputError& error) {
      EXPECT_EQ(error.file(), "p2.json");
      EXPECT_EQ(error.message(),
                "not a part of a sweep written with shard: its rows are not part 2 of 3 of the "
                "sweep's combinations");
    }
  }
  // A count of parts no sweep has is bad input, not a crash or a vast
  // allocation.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1} << 40, ~std::size_t{0}}) {
    std::vector<SweepPart> parts = ThreeParts();
    for (SweepPart& part : parts) {
      part.parts = count;
    }
    EXPECT_THROW(MergeParts(std::move(parts), files), InputError) << count;
  }
  // Nor is a grid far larger than it says it replayed.
  std::vector<SweepPart> vast = ThreeParts();
  for (SweepPart& part : vast) {
    part.results.grid = kMostGrid;
  }
  EXPECT_THROW(MergeParts(std::move(vast), files), InputError);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
}

// A part holds every figure exactly: a negative zero (the gross loss of a
// replay without losses), infinities, NaN, unset figures and the last bit
// of a total all come back as they went.
TEST(SweepParts, EveryFigureComesBackBitForBit) {
  SweepPart part;
  part.part = 2;
  part.parts = 3;
  part.identity = SweepIdentity{"a", "b", "c", "d", "e"};
  SweepTable& r = part.results;
  r.axes = Grid3x3();
  r.layout.bars = true;
  r.layout.paths = {Path::Ohlc, Path::Close};
  r.ranking = Ranking{RankBy::Recovery, 3, true};
  r.money.pointValue = 0.1;
  r.money.currency = "EUR";
  r.grid = 9;
  r.seed = 18446744073709551615U;
  r.replayed = 4;
  SweepRow row = Row(7, Figures{0.1 + 0.2, 5, std::numeric_limits<double>::infinity(), std::nullopt,
                                1e-300, -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()});
  row.statistics.front().grossLoss = -0.0;
  row.statistics.front().maxDrawdown.start = -2147483648.5;
  row.statistics.front().byReason.resize(5);
  row.statistics.front().byReason[3].average = 5e-324;
  row.perPath.push_back(row.perPath.front());
  row.statistics.push_back(row.statistics.front());
  row.perPath.back().largestLoss = -1.7976931348623157e308;
  r.rows.push_back(row);
  std::ostringstream text;
  WritePart(text, part);
  const SweepPart back = ReadPart("part.json", text.str());
  EXPECT_EQ(back.part, 2u);
  EXPECT_EQ(back.parts, 3u);
  EXPECT_EQ(back.identity.Fingerprint(), part.identity.Fingerprint());
  EXPECT_EQ(back.results.seed, r.seed);
  EXPECT_EQ(back.results.layout.paths, r.layout.paths);
  EXPECT_EQ(back.results.ranking.by, RankBy::Recovery);
  EXPECT_EQ(back.results.ranking.minOrders, 3u);
  EXPECT_TRUE(back.results.ranking.neighbours);
  EXPECT_EQ(back.results.money.currency, "EUR");
  ASSERT_EQ(back.results.rows.size(), 1u);
  const SweepRow& got = back.results.rows.front();
  EXPECT_EQ(got.combination, 7u);
  EXPECT_EQ(got.values, (std::vector<double>{30, 2}));
  ASSERT_EQ(got.perPath.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("path " + std::to_string(p));
    const Statistics& a = row.statistics[p];
    const Statistics& b = got.statistics[p];
    EXPECT_TRUE(SameBits(got.perPath[p].totalPoints, row.perPath[p].totalPoints));
    EXPECT_TRUE(SameBits(got.perPath[p].largestLoss, row.perPath[p].largestLoss));
    EXPECT_EQ(got.perPath[p].orders, 5u);
    EXPECT_TRUE(SameBits(b.grossLoss, -0.0));
    EXPECT_TRUE(SameBits(b.profitFactor, a.profitFactor));
    EXPECT_TRUE(SameBits(b.expectancy, a.expectancy));
    EXPECT_TRUE(SameBits(b.maxDrawdown.points, 1e-300));
    EXPECT_TRUE(SameBits(b.maxDrawdown.start, a.maxDrawdown.start));
    EXPECT_FALSE(b.maxDrawdown.end);
    EXPECT_TRUE(SameBits(b.recoveryFactor, a.recoveryFactor));
    ASSERT_TRUE(b.winRate);
    EXPECT_TRUE(std::isnan(*b.winRate));
    ASSERT_EQ(b.byReason.size(), std::size(kCloseReasons));
    EXPECT_TRUE(SameBits(b.byReason[3].average, 5e-324));
    EXPECT_EQ(b.byReason[3].reason, CloseReason::SafeClose);
  }
}

}  // namespace
}  // namespace tarnvex::replay
