// Settings sweeps: every combination of the swept values, replayed by the
// engine over one reading of the price file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "analysis/statistics.h"
#include "input/csv_reader.h"
#include "model/quote_stream.h"
#include "model/simulation.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

struct SweepAxis {
  const SettingInfo* setting;
  std::vector<double> values;
  std::vector<std::string> texts;  // the values as printed
};

// Reads "NAME=V1,V2,..." or "NAME=FROM:TO:STEP" (FROM and TO included).
// Throws std::invalid_argument with a message naming the problem: an
// unknown setting, an empty range, a step of zero, a value that does not
// fit the setting.
SweepAxis ParseSweepAxis(const std::string& request);

// What a sweep replays each combination on: ticks, or bars through each
// of the chosen paths.
struct SweepLayout {
  bool bars = false;
  std::vector<Path> paths;  // bars only
  [[nodiscard]] std::size_t Runs() const { return bars ? paths.size() : 1; }
};

// The results of a combination's neighbours: the combinations one step
// away on one swept axis, the others as they are (at most two per axis).
struct Neighbours {
  std::size_t count = 0;
  // Under the ranking's figure: the worst, and the median (of an even
  // number, the worse of the two middle ones); unset without neighbours or
  // when that neighbour's figure is unset.
  std::optional<double> worst;
  std::optional<double> median;
};

struct SweepRow {
  std::uint64_t combination;           // index in the grid, in the order the axes enumerate
  std::vector<double> values;          // one per axis
  std::vector<Summary> perPath;        // one for ticks
  std::vector<Statistics> statistics;  // one per path, as perPath
  double rankKey;                      // total points; with several paths the lowest
  Neighbours neighbours = {};          // filled by RankSweep when asked for
};

// The most combinations a sweep replays (and values one axis takes).
inline constexpr std::size_t kMostCombinations = 1000000;

// The number of combinations; throws std::invalid_argument when there are
// too many to run.
std::size_t CountCombinations(const std::vector<SweepAxis>& axes);
// The number of combinations of the axes, for draws from them; throws
// std::invalid_argument when it does not fit 64 bits (over kMostGrid).
inline constexpr std::uint64_t kMostGrid = 1000000000000000000;
std::uint64_t GridSize(const std::vector<SweepAxis>& axes);

// The swept values of one combination of the grid: the first axis varies
// slowest.
std::vector<double> CombinationValues(const std::vector<SweepAxis>& axes,
                                      std::uint64_t combination);

// The base settings with one combination's swept values in place.
Settings CombinationSettings(const Settings& base, const std::vector<SweepAxis>& axes,
                             std::uint64_t combination);

// Which combinations of the grid a sweep replays, ascending: all of them,
// or budget of them drawn at random (every one equally likely, none twice)
// by a generator of our own that gives the same draws from the same seed
// on any machine. A budget of the grid's size or more takes the grid.
std::vector<std::uint64_t> AllCombinations(std::uint64_t grid);
std::vector<std::uint64_t> DrawCombinations(std::uint64_t grid, std::uint64_t budget,
                                            std::uint64_t seed);
// Part k (1 to parts) of the combinations: every parts-th one from the
// k-th on, so that every part gets some of every region of the grid.
std::vector<std::uint64_t> ShareOf(const std::vector<std::uint64_t>& combinations, std::size_t k,
                                   std::size_t parts);

// Replays the given combinations over the rest of the price file on the
// pool, each against the broker's rules. progress is called from the
// calling thread with the work done so far.
std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const std::uint64_t> combinations,
                               std::span<const OrderRequest> orders, PriceReader& reader,
                               ThreadPool& pool, const SweepLayout& layout, double spreadPoints,
                               const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                               const BrokerRules& broker = {});

// What a sweep is ranked by (--rank-by). Each figure over several paths is
// the worst of them; total is the lowest total, as the table shows it.
enum class RankBy { Total, ProfitFactor, Expectancy, Drawdown, Recovery, WinRate };
// "total", "profit-factor", ...; FindRankBy reads them back.
const char* RankByName(RankBy by);
std::optional<RankBy> FindRankBy(const std::string& name);
// Every name, "total, profit-factor, ...".
std::string RankByNames();
// The row's figure: higher is better except for the drawdown, where lower
// is; unset where the statistics have none (a profit factor without
// orders), and such rows rank after every other.
std::optional<double> RankFigure(const SweepRow& row, RankBy by);

// The figure in words: "total points", "profit factor", ...
const char* RankByTitle(RankBy by);
// A figure of the ranking as the table prints it: points to a tenth, a
// ratio to two decimals, a percentage, or "none".
std::string RankFigureText(RankBy by, const std::optional<double>& figure);

struct Ranking {
  RankBy by = RankBy::Total;
  // Rows with fewer orders (on any path) are left out of the ranking;
  // they still count as neighbours.
  std::size_t minOrders = 0;
  bool neighbours = false;  // show the neighbours' figures
};

// A sweep's results as the table, the CSV and the JSON show them.
struct SweepResults {
  std::vector<SweepAxis> axes;
  SweepLayout layout;
  Ranking ranking;
  MoneyUnit money;
  std::uint64_t grid = 0;             // combinations of the axes
  std::optional<std::uint64_t> seed;  // set when the combinations were drawn
  std::size_t replayed = 0;           // combinations replayed
  std::size_t leftOut = 0;            // replayed but with too few orders
  std::vector<SweepRow> rows;         // ranked: best first
};

// Works out the neighbours (when asked for), leaves out the rows with too
// few orders and ranks the rest best first, ties in combination order.
// The rows may come in any order.
void RankSweep(SweepResults& results);

// With a point value the money figures are written too.
void PrintSweepTable(std::ostream& out, const SweepResults& results, std::size_t shown);
void WriteSweepCsv(std::ostream& out, const SweepResults& results);
void WriteSweepJson(std::ostream& out, const SweepResults& results);

}  // namespace tarnvex::replay
