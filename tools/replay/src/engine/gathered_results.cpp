#include "engine/gathered_results.h"

#include <algorithm>
#include <utility>

namespace tarnvex::replay {

void TakeResults(Unit& unit, bool windowed) {
  unit.results = unit.simulation->Finish().orders;
  unit.fold = unit.simulation->Fold();
  unit.simulation.reset();
  unit.observer.reset();
  unit.orders = {};
  if (!windowed) {
    return;
  }
  // A window's replay reports only the orders that opened in it.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < unit.results.size(); ++i) {
    if (unit.results[i].opened) {
      if (kept != i) {
        unit.results[kept] = std::move(unit.results[i]);
        unit.index[kept] = unit.index[i];
      }
      ++kept;
    }
  }
  unit.results.resize(kept);
  unit.index.resize(kept);
}

namespace {

// The units of a window's replay each hand in some of its orders: in the
// order of their numbers, they are what one unit would give.
void SortByNumber(RunResult& run) {
  // Sorts positions, not results, so that one permutation serves both vectors: numbers 5, 2, 9
  // give positions 1, 0, 2.
  std::vector<std::size_t> order(run.orders.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return run.numbers[a] < run.numbers[b]; });
  std::vector<OrderResult> orders;
  std::vector<std::size_t> numbers;
  orders.reserve(order.size());
  numbers.reserve(order.size());
  for (const std::size_t i : order) {
    orders.push_back(std::move(run.orders[i]));
    numbers.push_back(run.numbers[i]);
  }
  run.orders = std::move(orders);
  run.numbers = std::move(numbers);
}

}  // namespace

std::vector<RunResult> GatherResults(UnitPlan& plan, const PricesSeen& seen, std::size_t replays,
                                     std::size_t orders, const MoneyUnit& money) {
  const PriceCalendar calendar = seen.Calendar();
  const auto take = [&](RunResult& run, const EquityFold& fold) {
    run.markedDrawdown = fold.Largest();
    run.returns = fold.ReturnsOn(calendar.days, run.span, money.periodsPerYear);
    run.markedCurve = fold.Curve();
  };
  std::vector<RunResult> runs(replays);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t perRow = QuotesPerRow(plan.Streams()[plan.StreamOfReplay(r)].points);
    const std::size_t window = plan.WindowOfReplay(r);
    if (window == kNoWindow) {
      runs[r].orders.resize(orders);
      runs[r].prices = seen.Rows() * perRow;
      runs[r].span = seen.Span();
    } else {
      runs[r].prices = seen.Window(window).rows * perRow;
      runs[r].span = seen.Window(window).span;
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (const EquityCombiner* combiner = plan.CombinerOfReplay(r)) {
      take(runs[r], combiner->Fold());
    } else {
      EquityFold none;  // no unit: no order
      if (money.balance && money.pointValue) {
        none.Track(*money.balance, *money.pointValue);
      }
      take(runs[r], none);
    }
  }
  for (Unit& unit : plan.Units()) {
    RunResult& run = runs[unit.replay];
    if (unit.combiner == nullptr) {
      take(run, unit.fold);
    }
    for (std::size_t i = 0; i < unit.results.size(); ++i) {
      if (plan.WindowOfReplay(unit.replay) == kNoWindow) {
        run.orders[unit.index[i]] = std::move(unit.results[i]);
      } else {
        run.numbers.push_back(unit.index[i]);
        run.orders.push_back(std::move(unit.results[i]));
      }
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    RunResult& run = runs[r];
    if (plan.WindowOfReplay(r) != kNoWindow) {
      SortByNumber(run);
    }
    run.summary = Summarize(run.orders);
  }
  return runs;
}

}  // namespace tarnvex::replay
