// What to replay and how: one request, built and checked once, that every
// run of the engine takes (Inspect, Replay, Sweep, SweepShard, WalkForward).
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/settings.h>
#include <tarnvex/replay/vocabulary.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarnvex::replay {

// How to read a price file; all of it optional: without it the layout is
// found from the file's first lines.
struct LayoutOptions {
  std::vector<std::string> columns;  // the columns by position, "-" skips one
  std::string timeFormat;            // the date library's parse syntax
  std::string timeUnit;              // Unix times in s, ms, us or ns
  std::string timezone;              // the times are local times of this tz zone
  std::string utcOffset;             // the times are local times this far from UTC, +HH:MM
  bool skipBadRows = false;          // rows that fail are left out and counted
  std::size_t skipRows = 0;          // lines left out before anything is read (titles, notes)
  bool decimalComma = false;         // prices are written 1.234,56
};

// What the simulated broker holds an order to beyond filling its levels.
// Every rule is off by default: the broker then takes any level and fills
// at the price that reaches it.
struct BrokerRules {
  // Points: a new stop loss or take profit must lie at least this far from
  // the price it is filled at, and on the right side of it; unset, any
  // level is taken.
  std::optional<double> minStopDistance;
  // Points by which stop-loss fills and close actions fill worse; a take
  // profit is a limit and fills as it would without it.
  double slippage = 0;
  // Points taken from every order's profit.
  double commission = 0;
};

// What the host holds every order to beyond the settings: a longest time
// open, and a most orders open at once. Both off by default.
struct PositionRules {
  // Seconds: an order closes at the first price at or after its open time
  // plus this.
  std::optional<double> maxHold;
  // An order due while this many of the replay's orders are open is not
  // opened. The count spans the whole replay, so its orders are played by
  // one unit.
  std::optional<std::size_t> maxOpen;
};

// The account currency per point for the traded size, to show every profit
// also in money; unset, profits are in points only.
struct MoneyUnit {
  std::optional<double> pointValue;
  std::string currency;
  // With a point value: the account the returns are on (Returns), and the
  // periods of a year their daily figures are scaled by.
  std::optional<double> balance;
  double periodsPerYear = 252;
};

// One swept setting and its values.
struct SweepAxis {
  const SettingInfo* setting;
  std::vector<double> values;
  std::vector<std::string> texts;  // the values as printed
};

// Reads "NAME=V1,V2,..." or "NAME=FROM:TO:STEP" (FROM and TO included).
// Throws UsageError naming the problem: an unknown setting, an empty
// range, a step of zero, a value that does not fit the setting.
SweepAxis ParseSweepAxis(const std::string& request);

// The most combinations a sweep replays (and values one axis takes), and
// the largest grid combinations may be drawn from at random.
inline constexpr std::size_t kMostCombinations = 1000000;
inline constexpr std::uint64_t kMostGrid = 1000000000000000000;

// What a sweep is ranked by. Each figure over several paths is the worst
// of them; total is the lowest total, as the table shows it.
enum class RankBy {
  Total,
  ProfitFactor,
  Expectancy,
  Drawdown,
  Recovery,
  WinRate,
  Sqn,
  DrawdownMtm,  // the drawdown marked to market
  Sharpe,       // the returns on a balance
  Sortino,
  Cagr,
  Calmar,
};
// "total", "profit-factor", ...; FindRankBy reads them back.
const char* RankByName(RankBy by);
std::optional<RankBy> FindRankBy(const std::string& name);
// Every name, "total, profit-factor, ...".
std::string RankByNames();

struct Ranking {
  RankBy by = RankBy::Total;
  // Rows with fewer orders (on any path) are left out of the ranking;
  // they still count as neighbours.
  std::size_t minOrders = 0;
  bool neighbours = false;  // show the neighbours' figures
};

// Which combinations of the grid a sweep replays: all of them, or budget
// of them drawn at random from the seed.
struct Search {
  bool random = false;
  std::uint64_t budget = 0;
  std::uint64_t seed = 1;
  // Only these combinations of the grid (ascending, none twice), for a
  // front that filters the grid before it is replayed; a random search
  // draws its budget from them. Unset: the whole grid.
  std::optional<std::vector<std::uint64_t>> kept;
};

// Part `part` (1 to parts) of a sweep's combinations, for merging later.
struct Shard {
  std::size_t part = 1;
  std::size_t parts = 1;
};

// A length of time in whole days, weeks (7 days) or months of the UTC
// calendar.
struct Duration {
  int months = 0;
  int days = 0;
  std::string text;  // as given: "90d", "12w", "6m"
};

struct WalkForwardRequest {
  Duration train, test, step;  // step defaults to test
  bool anchored = false;       // every training window starts at the first day
  std::string text;            // as given, for messages
};

// Reads "TRAIN:TEST[:STEP]" (each a whole number and d, w or m). Throws
// UsageError naming what is wrong.
WalkForwardRequest ParseWalkForward(const std::string& text, bool anchored);

// What one fold of a walk-forward chose, worked out by another process
// (WalkForwardChoices): the place of the chosen combination in the sweep's
// list (unset: none had enough orders) and its rank among all of them on
// the test window. worked: the fold was one of that process's.
struct FoldChoice {
  bool worked = false;
  std::optional<std::size_t> chosen;
  std::size_t outOfSampleRank = 0;
};

// What the engine is doing, for a progress display.
enum class Stage {
  Reading,         // reading the price file's days, before a walk-forward
  Replaying,       // one replay, or one per path
  Sweeping,        // the combinations of a sweep
  WalkingForward,  // every combination on every window
  Stitching,       // a walk-forward's chosen test windows again, their equity summed
};
// Called on the caller's thread now and then: done out of total (bytes of
// the price file while a replay streams it, else units of work).
using ProgressCallback = std::function<void(Stage stage, std::uint64_t done, std::uint64_t total)>;

// The most threads a request may ask for: far more than any machine has
// cores, few enough that starting them cannot exhaust the system's threads.
inline constexpr unsigned kMostJobs = 1024;

struct Request {
  PriceSource prices;
  LayoutOptions layout;
  // Every switch and setting; the swept ones take each of their values.
  Settings settings;
  std::vector<SweepAxis> axes;
  // Sorted by time, orders of one time in the order given.
  std::vector<OrderRequest> orders;
  // A bar file's paths (none: ohlc); prices of ticks take none.
  std::vector<Path> paths;
  // Points: the spread of trades and of bars without a spread column or
  // ask bars.
  std::optional<double> spread;
  BrokerRules broker;
  PositionRules positions;
  MoneyUnit money;
  std::optional<Period> breakdown;
  Ranking ranking;
  Search search;
  std::optional<Shard> shard;
  std::optional<WalkForwardRequest> walkForward;
  // A walk-forward whose folds chose elsewhere, one choice per fold (every
  // one worked): only each fold's chosen combination is replayed, on its
  // training and its test window. Unset: every combination on every fold.
  std::optional<std::vector<FoldChoice>> foldChoices;
  // Threads, the price file's parsing included; 0 is one per core.
  unsigned jobs = 0;
  // A single replay keeps every event of every order (the tables, CSV,
  // JSON), or only each order's outcome.
  bool recordEvents = true;
  // A single replay samples the equity marked to market as a curve
  // (RunResult::markedCurve), or leaves it empty and is cheaper.
  bool markedCurve = true;
  // A single replay keeps the prices and levels of this many of the first
  // orders, for a chart or the report.
  std::size_t chartOrders = 0;
  ProgressCallback progress;
  // Stops the work within a fraction of a second: the run throws Cancelled.
  std::stop_token stop;
};

// The checks of each part of a request, for a front that checks each part
// where it builds it; Check runs them all and those between the parts.
// Each throws UsageError naming the option (options.h has the table).
void CheckBroker(const BrokerRules& broker);
void CheckMoney(const MoneyUnit& money);
void CheckSpread(const std::optional<double>& spread);
void CheckJobs(long long jobs);
void CheckSearch(const Search& search);
void CheckShard(const Shard& shard);
// The kept combinations of a grid of this size: ascending, none twice.
void CheckKept(const std::vector<std::uint64_t>& kept, std::uint64_t grid);
// Each order a buy (0) or a sell (1) at a time SafeMode's clock holds, in
// time order.
void CheckOrders(const std::vector<OrderRequest>& orders);
void CheckRequest(const Request& request);

}  // namespace tarnvex::replay
