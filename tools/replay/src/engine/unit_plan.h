// The replay units of a run. Every replay is played by units: a unit is a
// Simulation of the replay's settings and some of its orders over one
// stream of quotes. The plan says which streams the file is seen as,
// which stream and window each replay has, and how a replay's orders are
// dealt out to units that run side by side.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "engine/equity_combiner.h"
#include "engine/prices_seen.h"
#include "model/quote_stream.h"
#include "model/simulation.h"

namespace tarnvex::replay {

// A unit's orders are a subset of its replay's: it reports them under
// their number in the replay.
class RenumberingObserver final : public Observer {
 public:
  RenumberingObserver(Observer* target, const std::vector<std::size_t>& index)
      : target_(target), index_(index) {}
  void OnPrice(std::size_t order, double time, double bid, double ask) override {
    target_->OnPrice(index_[order], time, bid, ask);
  }
  void OnLevels(std::size_t order, double time, double stopLoss, double takeProfit) override {
    target_->OnLevels(index_[order], time, stopLoss, takeProfit);
  }

 private:
  Observer* target_;
  const std::vector<std::size_t>& index_;
};

struct Unit {
  std::size_t replay = 0;
  std::size_t stream = 0;
  std::size_t group = 0;
  int side = -1;  // the orders of one side, 0 buys and 1 sells, or -1 both
  // Both sides on a path that shows them different prices: the sells'
  // stream (stream is the buys').
  std::optional<std::size_t> sells;
  // Chosen when the unit starts, so that only the units of a wave hold
  // their orders.
  std::vector<OrderRequest> orders;
  std::vector<std::size_t> index;  // the unit's order -> the replay's order
  std::unique_ptr<RenumberingObserver> observer;
  std::unique_ptr<Simulation> simulation;
  std::size_t next = 0;  // the next chunk to play
  bool queued = false;   // a task to play it is on the pool
  std::vector<OrderResult> results;
  // A replay of several units sums their equities in its combiner; a
  // replay of one unit folds its own.
  EquityCombiner* combiner = nullptr;
  EquityFold fold;  // of a replay of one unit, once it finished
};

class UnitPlan {
 public:
  // The windows of the requests are watched in seen. Without requests only
  // the prices' times are wanted: there is one stream, the cheapest, and no
  // unit. Together, each replay is one unit with all its orders, both
  // sides (a count of open orders spans them all). Summed, every unit of
  // every replay hands its equity to one combiner (Summed), and the
  // replays' own are not kept.
  UnitPlan(std::span<const OrderRequest> orders, std::span<const ReplayRequest> requests,
           unsigned groups, PriceKind kind, bool askFromSpread, PricesSeen& seen,
           bool together = false, bool summed = false);

  [[nodiscard]] std::span<const StreamSpec> Streams() const { return streams_; }
  std::vector<Unit>& Units() { return units_; }
  // The stream a replay's count of prices is taken from, and its window in
  // the PricesSeen (kNoWindow for the whole file).
  [[nodiscard]] std::size_t StreamOfReplay(std::size_t replay) const {
    return replayStream_[replay];
  }
  [[nodiscard]] std::size_t WindowOfReplay(std::size_t replay) const {
    return replayWindow_[replay];
  }

  // Gives the unit its orders and a fresh Simulation. Orders at or before
  // before (the last price before the unit's window, once the file has
  // been read) are left out: they open before the window.
  void Start(Unit& unit, std::optional<double> before, const EngineOptions& options) const;
  // The combiner of a replay of several units, or nullptr.
  [[nodiscard]] const EquityCombiner* CombinerOfReplay(std::size_t replay) const {
    return combiners_[replay].get();
  }
  // Of a summed plan with a unit: the sum of every replay's equity.
  [[nodiscard]] const EquityCombiner* Summed() const { return summed_.get(); }

 private:
  std::size_t StreamOf(const StreamSpec& spec);
  [[nodiscard]] bool Deals(const Unit& unit, std::size_t order) const;

  std::span<const OrderRequest> orders_;
  std::span<const ReplayRequest> requests_;
  std::size_t groups_ = 1;
  std::vector<StreamSpec> streams_;
  std::vector<std::size_t> replayStream_;  // a stream of each replay, for its count of prices
  std::vector<std::size_t> replayWindow_;  // each replay's window in the PricesSeen, or kNoWindow
  std::vector<Unit> units_;
  std::vector<std::unique_ptr<EquityCombiner>> combiners_;  // per replay
  std::unique_ptr<EquityCombiner> summed_;
};

}  // namespace tarnvex::replay
