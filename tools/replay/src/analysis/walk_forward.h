// Walk-forward analysis: the price file cut into folds of a training
// window and the test window after it. In each fold the sweep's
// combinations are replayed on the training window, the best by the
// ranking is chosen, and its replay on the test window is what counts; the
// test windows stitched together are the out-of-sample result.
//
// Nothing of a test window decides anything: in a training window an order
// still open at its end is closed at its last price, so no later price
// enters the choice; in a test window only the orders that open in it are
// counted, each followed to its close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "analysis/statistics.h"
#include "analysis/sweep.h"
#include "engine/engine.h"
#include "output/report.h"

namespace tarnvex::replay {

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
// std::invalid_argument naming what is wrong.
WalkForwardRequest ParseWalkForward(const std::string& text, bool anchored);

// One fold's windows, in seconds, each [from, to): whole UTC days.
struct Fold {
  double trainFrom = 0, trainTo = 0;
  double testFrom = 0, testTo = 0;
};

// The folds over the days of the price file. Windows start at midnight
// UTC: fold i's training window at the first price's day plus i steps
// (every one at that day when anchored), its test window where the
// training window ends. A month is a month of the calendar, counted from
// the first day (the 31st plus a month is the last day of a shorter
// month), and each boundary is worked out from the first day, never from
// the one before. Folds follow one another while a test window ends by the
// midnight after the last price. Throws std::invalid_argument when no fold
// fits, the test windows would overlap, or a window holds no price.
std::vector<Fold> PlanFolds(const WalkForwardRequest& request, const PriceCalendar& calendar);

// What one window's replay of one combination gave.
struct WindowResult {
  Summary summary;
  Statistics statistics;
  std::optional<double> figure;  // the ranking's figure
};

struct FoldResult {
  Fold fold;
  // The combination chosen on the training window (its index in the
  // sweep's list); unset when none had enough orders.
  std::optional<std::size_t> chosen;
  WindowResult inSample;             // the chosen combination on the training window
  WindowResult outOfSample;          // and on the test window
  std::size_t outOfSampleRank = 0;   // its place among all the combinations on the test window
  bool changed = false;              // another choice than the fold before's
  std::vector<OrderResult> orders;   // the test window's orders of the chosen combination
  std::vector<std::size_t> numbers;  // their numbers among all the orders
};

struct EquityRow {
  double time;
  std::size_t fold;   // 0-based
  std::size_t order;  // 0-based number among all the orders
  double profit, cumulative, drawdown;
};

struct WalkForwardResult {
  WalkForwardRequest request;
  std::vector<SweepAxis> axes;
  std::vector<std::uint64_t> combinations;  // the sweep's, in the grid
  Ranking ranking;
  MoneyUnit money;
  std::vector<FoldResult> folds;
  Statistics stitched;  // the test windows' orders together
  std::vector<EquityRow> equity;
  std::size_t changes = 0;
  double trainDays = 0, testDays = 0;
  double inSampleTotal = 0;
  std::optional<double> inSamplePerDay, outOfSamplePerDay, efficiency;
};

// Replays every combination on every fold's training and test windows in
// one reading of the file, chooses per fold and stitches the test windows.
WalkForwardResult RunWalkForward(const WalkForwardRequest& request, const std::vector<Fold>& folds,
                                 const Settings& base, const std::vector<SweepAxis>& axes,
                                 std::span<const std::uint64_t> combinations, Path path,
                                 std::span<const OrderRequest> orders, PriceReader& reader,
                                 ThreadPool& pool, const EngineOptions& options,
                                 const Ranking& ranking, const MoneyUnit& money);

void PrintWalkForward(std::ostream& out, const WalkForwardResult& result);
void WriteWalkForwardJson(std::ostream& out, const WalkForwardResult& result);
// One table: a row per fold, a row for the stitched total, then a row per
// order of the stitched equity curve, told apart by the first column.
void WriteWalkForwardCsv(std::ostream& out, const WalkForwardResult& result);

}  // namespace tarnvex::replay
