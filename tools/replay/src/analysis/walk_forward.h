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

#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/folds.h"
#include "engine/engine.h"

namespace tarnvex::replay {

// Replays every combination on every fold's training and test windows in
// one reading of the prices, chooses per fold and stitches the test windows.
// Why a fold was skipped: "no prices in the test window", ...
const char* SkippedReason(const FoldResult& fold);

// Folds with a window without prices are skipped: listed, never replayed.
// With choices (one per fold, worked out by ChooseFolds) only each fold's
// chosen combination is replayed.
WalkForwardResult RunWalkForward(const WalkForwardRequest& request,
                                 const std::vector<PlannedFold>& folds, const Settings& base,
                                 const std::vector<SweepAxis>& axes,
                                 std::span<const std::uint64_t> combinations, Path path,
                                 std::span<const OrderRequest> orders, PriceRows& prices,
                                 ThreadPool& pool, const EngineOptions& options,
                                 const Ranking& ranking,
                                 const std::vector<FoldChoice>* choices = nullptr);

// The stitched result's drawdown marked to market and its returns on a
// balance: the test window of every fold that chose, with its choice,
// played once more on prices read again, all in one pass, their equities
// summed at every price. An order of one test window may still be open in
// the next, so the windows' own equities cannot simply be laid end to end.
void StitchEquity(WalkForwardResult& result, const Settings& base, Path path,
                  std::span<const OrderRequest> orders, PriceRows& prices, ThreadPool& pool,
                  const EngineOptions& options);

// Whether some fold chose, so that StitchEquity has a test window to
// play; without, the stitched equity never moves.
bool HasStitchedWindows(const WalkForwardResult& result);

// What the folds of part `part` of `parts` (every parts-th from the
// part-th) choose, replaying every combination on their windows; the other
// folds are not worked.
std::vector<FoldChoice> ChooseFolds(const std::vector<PlannedFold>& folds, const Settings& base,
                                    const std::vector<SweepAxis>& axes,
                                    std::span<const std::uint64_t> combinations, Path path,
                                    std::span<const OrderRequest> orders, PriceRows& prices,
                                    ThreadPool& pool, const EngineOptions& options,
                                    const Ranking& ranking, std::size_t part, std::size_t parts);

}  // namespace tarnvex::replay
