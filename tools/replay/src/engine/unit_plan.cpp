#include "engine/unit_plan.h"

#include <algorithm>
#include <utility>

namespace tarnvex::replay {

UnitPlan::UnitPlan(std::span<const OrderRequest> orders, std::span<const ReplayRequest> requests,
                   unsigned groups, PriceKind kind, bool askFromSpread, PricesSeen& seen,
                   bool together, bool summed)
    : orders_(orders), requests_(requests) {
  const bool bars = kind == PriceKind::Bars;
  groups_ = together ? 1 : std::max<std::size_t>(1, std::min<std::size_t>(groups, orders.size()));
  if (requests.empty()) {
    // Only the prices' times are wanted: the cheapest stream has them.
    StreamOf(bars ? StreamSpec{PathPoints::CloseOnly, 1}
                  : StreamSpec{PathPoints::Ticks, askFromSpread ? 1.0 : 0.0});
  }
  for (std::size_t r = 0; r < requests.size(); ++r) {
    // Ticks are one stream for buys and sells; a bar's path may show them
    // its prices in different orders.
    std::size_t sideStream[2];
    for (int side = 0; side < 2; ++side) {
      // A spread in points becomes a price with the replay's PointSize.
      const double pointSize = requests[r].settings.params[PointSize];
      sideStream[side] =
          bars ? StreamOf(StreamSpec{PointsFor(requests[r].path, side == 0), pointSize})
               : StreamOf(StreamSpec{PathPoints::Ticks, askFromSpread ? pointSize : 0});
    }
    replayStream_.push_back(sideStream[0]);
    replayWindow_.push_back(seen.Watch(requests[r].window));
    const bool split = !together && sideStream[0] != sideStream[1];
    for (std::size_t g = 0; g < groups_; ++g) {
      for (int side = 0; side < (split ? 2 : 1); ++side) {
        Unit unit;
        unit.replay = r;
        unit.stream = sideStream[side];
        unit.group = g;
        unit.side = split ? side : -1;
        if (together && sideStream[0] != sideStream[1]) {
          unit.sells = sideStream[1];
        }
        for (std::size_t i = g; i < orders.size(); i += groups_) {
          if (Deals(unit, i)) {
            units_.push_back(std::move(unit));
            break;
          }
        }
      }
    }
  }
  combiners_.resize(requests.size());
  if (summed) {
    // The replays share the rows of one file, so a place in one stream is
    // the same price in every other.
    if (!units_.empty()) {
      const std::size_t perRow = QuotesPerRow(streams_[units_.front().stream].points);
      summed_ = std::make_unique<EquityCombiner>(units_.size(), perRow);
      for (Unit& unit : units_) {
        unit.combiner = summed_.get();
      }
    }
    return;
  }
  // Units of one replay are next to each other.
  for (std::size_t first = 0; first < units_.size();) {
    std::size_t last = first;
    while (last < units_.size() && units_[last].replay == units_[first].replay) {
      ++last;
    }
    if (last - first > 1) {
      const std::size_t perRow = QuotesPerRow(streams_[units_[first].stream].points);
      combiners_[units_[first].replay] = std::make_unique<EquityCombiner>(last - first, perRow);
      for (std::size_t u = first; u < last; ++u) {
        units_[u].combiner = combiners_[units_[first].replay].get();
      }
    }
    first = last;
  }
}

std::size_t UnitPlan::StreamOf(const StreamSpec& spec) {
  const auto found = std::find(streams_.begin(), streams_.end(), spec);
  if (found != streams_.end()) {
    return static_cast<std::size_t>(found - streams_.begin());
  }
  streams_.push_back(spec);
  return streams_.size() - 1;
}

// Orders are dealt out in turn, so orders near in time fall into different
// groups; a unit of one side takes only its side's. A window's unit takes
// no order from its end on: those cannot open in it.
bool UnitPlan::Deals(const Unit& unit, std::size_t order) const {
  const OrderRequest& request = orders_[order];
  if (unit.side >= 0 && (request.type == 0) != (unit.side == 0)) {
    return false;
  }
  const std::optional<ReplayWindow>& window = requests_[unit.replay].window;
  return !window || request.time < window->to;
}

void UnitPlan::Start(Unit& unit, std::optional<double> before, const EngineOptions& options) const {
  // (The Simulation would leave the orders before a window unopened
  // anyway; leaving them out only saves the work.)
  unit.orders.clear();
  unit.index.clear();
  for (std::size_t i = unit.group; i < orders_.size(); i += groups_) {
    if (Deals(unit, i) && !(before && orders_[i].time <= *before)) {
      unit.orders.push_back(orders_[i]);
      unit.index.push_back(i);
    }
  }
  if (options.observer != nullptr && unit.replay == 0) {
    unit.observer = std::make_unique<RenumberingObserver>(options.observer, unit.index);
  }
  unit.simulation = std::make_unique<Simulation>(requests_[unit.replay].settings, unit.orders,
                                                 options.recordEvents, unit.observer.get(),
                                                 options.broker, options.positions);
  unit.simulation->TapeEquity(unit.combiner != nullptr);
  if (unit.combiner != nullptr) {
    unit.combiner->SampleCurve(options.markedCurve);
  } else {
    unit.simulation->SampleCurve(options.markedCurve);
  }
  if (const MoneyUnit& money = options.money; money.balance && money.pointValue) {
    if (unit.combiner != nullptr) {
      unit.combiner->TrackBalance(*money.balance, *money.pointValue);
    } else {
      unit.simulation->TrackBalance(*money.balance, *money.pointValue);
    }
  }
  if (const std::optional<ReplayWindow>& window = requests_[unit.replay].window) {
    unit.simulation->LimitTo(*window);
  }
}

}  // namespace tarnvex::replay
