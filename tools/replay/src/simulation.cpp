/*
 * Plays orders against a stream of prices and records what becomes of each. Step shows one price
 * to one open order: the broker's fills are tested first, then the library's exports may close the
 * order or ask for new levels, which Check can refuse. Due orders are opened by walking the
 * time-sorted requests once with next_. OrderGroups runs several Simulations on threads, feeds
 * them shared blocks of ticks through bounded queues and puts the results back in the caller's
 * order. Finish comes last, as it closes what is open and moves the results out.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tarnvex::replay {
namespace {

// Zero, give or take Epsilon, means no level. The negated form makes a NaN count as a level.
bool HasLevel(double price) { return !(price > -Epsilon && price < Epsilon); }

// The bids a bar shows to one order, in the order of the path.
std::size_t BarPath(const Bar& bar, Path path, bool buy, double (&bids)[4]) {
  bool highFirst = true;
  switch (path) {
    case Path::Close:
      // With a single price, an order opened on this bar is not stepped until the next one.
      bids[0] = bar.close;
      return 1;
    case Path::Ohlc:
      highFirst = true;
      break;
    case Path::Olhc:
      highFirst = false;
      break;
    case Path::Pessimistic:
      highFirst = !buy;  // a buy loses as the price falls
      break;
    case Path::Optimistic:
      highFirst = buy;
      break;
  }
  // For open 10, high 12, low 9, close 11, Pessimistic shows a buy 10, 9, 12, 11 and a sell 10,
  // 12, 9, 11; Optimistic swaps the two.
  bids[0] = bar.open;
  bids[1] = highFirst ? bar.high : bar.low;
  bids[2] = highFirst ? bar.low : bar.high;
  bids[3] = bar.close;
  return 4;
}

}  // namespace

const char* PathName(Path path) {
  switch (path) {
    case Path::Ohlc:
      return "ohlc";
    case Path::Olhc:
      return "olhc";
    case Path::Pessimistic:
      return "pessimistic";
    case Path::Optimistic:
      return "optimistic";
    case Path::Close:
      return "close";
  }
  return "?";
}

const char* CloseReasonName(CloseReason reason) {
  switch (reason) {
    case CloseReason::None:
      // A result keeps None until Close sets a reason, so after Finish only orders that never
      // opened still have it.
      return "open";
    case CloseReason::StopLoss:
      return "stop loss";
    case CloseReason::TakeProfit:
      return "take profit";
    case CloseReason::StealthClose:
      return "close action (StealthMode)";
    case CloseReason::SafeClose:
      return "close action (SafeMode)";
    case CloseReason::EndOfData:
      return "end of data";
  }
  return "?";
}

const char* RefusalName(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "";
    case Refusal::StopTooClose:
      return "stop loss too close to the price";
    case Refusal::StopWrongSide:
      return "stop loss on the wrong side of the price";
    case Refusal::TargetTooClose:
      return "take profit too close to the price";
    case Refusal::TargetWrongSide:
      return "take profit on the wrong side of the price";
  }
  return "?";
}

// Settings and broker rules are copied, but requests_ is only a view: the caller's orders must
// outlive the Simulation.
Simulation::Simulation(const Settings& settings, std::span<const OrderRequest> orders,
                       bool recordEvents, Observer* observer, const BrokerRules& broker)
    : settings_(settings),
      broker_(broker),
      requests_(orders),
      record_(recordEvents),
      observer_(observer) {
  // Each request has its result from the start, so an order the prices never reach is still
  // reported, with opened left false.
  results_.resize(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    results_[i].type = orders[i].type;
    results_[i].requestTime = orders[i].time;
  }
}

void Simulation::Open(std::size_t index, double time, double bid, double ask) {
  // The empty braces zero the snapshot, so the order starts without a stop loss or take profit.
  Live live{index, {}, time};
  double* s = live.snapshot;
  const bool buy = requests_[index].type == 0;
  s[OrderType] = buy ? 0 : 1;
  s[Bid] = bid;
  s[Ask] = ask;
  // A buy enters at the ask but has its levels tested against the bid, and a sell the reverse, so
  // the spread is paid. With bid 1.50 and ask 1.52, a buy opens at 1.52.
  s[OpenPrice] = buy ? ask : bid;
  // The host's clock counts whole seconds: the open time is floored like
  // every time handed to SafeMode.
  s[OpenTime] = std::floor(time);
  OrderResult& result = results_[index];
  result.opened = true;
  result.openTime = time;
  result.openPrice = s[OpenPrice];
  if (record_) {
    result.events.push_back(Event{time, EventKind::Open, CloseReason::None, Refusal::None, "",
                                  s[OpenPrice], 0, 0, 0, 0, 0});
  }
  if (observer_ != nullptr) {
    observer_->OnPrice(index, time, bid, ask);
    observer_->OnLevels(index, time, 0, 0);
  }
  // This may move the other Live entries in memory, so no reference into live_ may be kept across
  // a call to Open.
  live_.push_back(live);
}

// Fills in the result but leaves the order in live_; the caller has to remove it, or it would be
// stepped and closed again.
void Simulation::Close(Live& live, double time, CloseReason reason) {
  double* s = live.snapshot;
  OrderResult& result = results_[live.index];
  // A stop loss and a close action are market orders and may fill worse
  // than the price; a take profit is a limit, and the end of the data only
  // values what is left open.
  const bool market = reason == CloseReason::StopLoss || reason == CloseReason::StealthClose ||
                      reason == CloseReason::SafeClose;
  if (market && broker_.slippage != 0) {
    // The snapshot itself is shifted so that the profit and the close price below both include the
    // slippage. With 2 points of 0.01, a buy closing at bid 1.50 fills at 1.48 and a sell closing
    // at ask 1.50 fills at 1.52.
    const double slip = broker_.slippage * settings_.params[PointSize];
    if (s[OrderType] == 0) {
      s[Bid] = s[Bid] - slip;
    } else {
      s[Ask] = s[Ask] + slip;
    }
  }
  const double profit = CalcProfit(settings_.params, s);
  result.closeTime = time;
  result.closePrice = OrderPrice(s);
  result.commission = broker_.commission;
  // The result is net while the event below keeps the gross figure: 12 points with a commission of
  // 2 give 10 here and 12 in the event.
  result.profit = profit - broker_.commission;
  result.reason = reason;
  if (record_) {
    result.events.push_back(Event{time, EventKind::Close, reason, Refusal::None, "",
                                  result.closePrice, s[StopLoss], s[TakeProfit], s[StopLoss],
                                  s[TakeProfit], profit});
  }
}

Refusal Simulation::Check(const double* snapshot, double stopLoss, double takeProfit) const {
  // Unset differs from zero: a distance of 0 still refuses levels on the wrong side of the price.
  if (!broker_.minStopDistance) {
    return Refusal::None;
  }
  const double* s = snapshot;
  const bool buy = s[OrderType] == 0;
  // Levels are measured from the price they are filled at: the bid for a
  // buy, the ask for a sell. A gap is positive on the right side.
  const double price = buy ? s[Bid] : s[Ask];
  // With a distance of 10 points of 0.01, least is 0.10. For a buy at bid 1.50, a new stop at 1.45
  // is too close, one at 1.55 is on the wrong side and one at 1.40 is taken.
  const double least = *broker_.minStopDistance * settings_.params[PointSize];
  // A level the order keeps was taken when it was set, and no level (0)
  // needs no distance.
  const auto checked = [](double now, double next) {
    return HasLevel(next) && std::fabs(next - now) >= Epsilon;
  };
  const auto judge = [&](double gap, Refusal wrongSide, Refusal tooClose) {
    if (gap <= -Epsilon) {
      return wrongSide;
    }
    // A gap short of the distance by less than Epsilon passes, so rounding does not refuse a level
    // placed exactly at the limit.
    return least - gap >= Epsilon ? tooClose : Refusal::None;
  };
  if (checked(s[StopLoss], stopLoss)) {
    const Refusal refusal = judge(buy ? price - stopLoss : stopLoss - price, Refusal::StopWrongSide,
                                  Refusal::StopTooClose);
    if (refusal != Refusal::None) {
      return refusal;
    }
  }
  // Reached only when the stop loss passed, so a request with two bad levels reports the stop's
  // refusal alone.
  if (checked(s[TakeProfit], takeProfit)) {
    return judge(buy ? takeProfit - price : price - takeProfit, Refusal::TargetWrongSide,
                 Refusal::TargetTooClose);
  }
  return Refusal::None;
}

// Both levels are taken or refused together. The events keep the pointer passed as by, so it must
// point to text that outlives them, such as the literals Step passes.
void Simulation::Modify(Live& live, double time, const char* by, double stopLoss,
                        double takeProfit) {
  double* s = live.snapshot;
  OrderResult& result = results_[live.index];
  // A refused modification leaves the levels as they were; the library is
  // asked again on the next price anyway, as a host script would.
  const Refusal refusal = Check(s, stopLoss, takeProfit);
  if (refusal != Refusal::None) {
    ++result.refusals;
    if (record_) {
      result.events.push_back(Event{time, EventKind::Refused, CloseReason::None, refusal, by,
                                    OrderPrice(s), s[StopLoss], s[TakeProfit], stopLoss, takeProfit,
                                    s[ProfitPoints]});
    }
    return;
  }
  ++result.modifications;
  // Recorded before the snapshot changes, while it still holds the old levels.
  if (record_) {
    result.events.push_back(Event{time, EventKind::Modify, CloseReason::None, Refusal::None, by,
                                  OrderPrice(s), s[StopLoss], s[TakeProfit], stopLoss, takeProfit,
                                  s[ProfitPoints]});
  }
  s[StopLoss] = stopLoss;
  s[TakeProfit] = takeProfit;
  if (observer_ != nullptr) {
    observer_->OnLevels(live.index, time, stopLoss, takeProfit);
  }
}

// On false the result is already written and the caller must drop the order from live_.
bool Simulation::Step(Live& live, double time, double bid, double ask) {
  double* s = live.snapshot;
  s[Bid] = bid;
  s[Ask] = ask;
  live.lastTime = time;
  if (observer_ != nullptr) {
    observer_->OnPrice(live.index, time, bid, ask);
  }
  // The broker first: levels set on an earlier price are filled at this
  // price once it reaches them, the stop loss before the take profit.
  const bool buy = s[OrderType] == 0;
  const double stopLoss = s[StopLoss];
  const double takeProfit = s[TakeProfit];
  // The order closes from the price just seen, not from the level: a buy with its stop at 1.20
  // whose bid jumps from 1.25 to 1.15 closes at 1.15, before slippage.
  if (HasLevel(stopLoss) && (buy ? bid - stopLoss < Epsilon : ask - stopLoss > -Epsilon)) {
    Close(live, time, CloseReason::StopLoss);
    return false;
  }
  if (HasLevel(takeProfit) && (buy ? bid - takeProfit > -Epsilon : ask - takeProfit < Epsilon)) {
    Close(live, time, CloseReason::TakeProfit);
    return false;
  }
  // Then the host: StealthMode, SafeMode, ManageProfit, each seeing the
  // levels the one before set.
  s[ProfitPoints] = CalcProfit(settings_.params, s);
  int32_t action = ActionNone;
  double newStopLoss = NoPrice;
  double newTakeProfit = NoPrice;
  if (settings_.flags[UseStealth] != 0) {
    StealthMode(settings_.flags, settings_.params, s, &action, &newStopLoss, &newTakeProfit);
    if (action == ActionClose) {
      Close(live, time, CloseReason::StealthClose);
      return false;
    }
    if (action == ActionModify) {
      Modify(live, time, "StealthMode", newStopLoss, newTakeProfit);
    }
  }
  if (settings_.flags[UseSafe] != 0) {
    // SafeMode's clock is whole seconds in 32 bits: the time is floored
    // (the reader has checked it fits).
    const auto now = static_cast<int32_t>(std::floor(time));
    if (SafeMode(settings_.flags, settings_.params, s, now) == ActionClose) {
      Close(live, time, CloseReason::SafeClose);
      return false;
    }
  }
  ManageProfit(settings_.flags, settings_.params, s, &action, &newStopLoss, &newTakeProfit);
  if (action == ActionModify) {
    Modify(live, time, "ManageProfit", newStopLoss, newTakeProfit);
  }
  return true;
}

void Simulation::Tick(const Quote& quote) {
  ++prices_;
  lastTime_ = quote.time;
  if (!live_.empty()) {
    // Step runs exactly once per open order here and must not add to or remove from live_ while
    // this walks it.
    std::erase_if(live_, [&](Live& live) { return !Step(live, quote.time, quote.bid, quote.ask); });
  }
  // Orders open at the first price at or after their time; the host
  // manages them from the next price on.
  while (next_ < requests_.size() && requests_[next_].time <= quote.time) {
    Open(next_++, quote.time, quote.bid, quote.ask);
  }
}

void Simulation::Ticks(std::span<const Quote> quotes) {
  std::size_t i = 0;
  while (i < quotes.size()) {
    if (live_.empty()) {
      // Nothing open: on to the first tick at or after the next order.
      std::size_t due = quotes.size();
      if (next_ < requests_.size()) {
        const double time = requests_[next_].time;
        // For ticks at 1, 2, 3, 8, 9 and an order at 7, due is 3: three ticks are skipped and the
        // tick at 8 opens the order. The search finds the first time not below the order's, which
        // agrees with the test in Tick.
        due = static_cast<std::size_t>(
            std::lower_bound(quotes.begin() + static_cast<std::ptrdiff_t>(i), quotes.end(), time,
                             [](const Quote& quote, double t) { return quote.time < t; }) -
            quotes.begin());
      }
      if (due > i) {
        // Skipped ticks still count and still move the clock, so the outcome equals that of
        // calling Tick for each one.
        prices_ += due - i;
        lastTime_ = quotes[due - 1].time;
        i = due;
        continue;
      }
    }
    Tick(quotes[i++]);
  }
}

void Simulation::OnBar(const Bar& bar, Path path, double spreadPoints) {
  lastTime_ = bar.time;
  const double spread = spreadPoints * settings_.params[PointSize];
  double bids[4];
  // Each order walks the whole bar by itself, because its path can depend on its side. Prices are
  // therefore counted per order: two open orders on a four-price path add 8.
  std::erase_if(live_, [&](Live& live) {
    const std::size_t n = BarPath(bar, path, live.snapshot[OrderType] == 0, bids);
    prices_ += n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!Step(live, bar.time, bids[i], bids[i] + spread)) {
        return true;
      }
    }
    return false;
  });
  // An order due by this bar opens at the first price of its path and then lives through the rest
  // of the same bar, all at the bar's one time.
  while (next_ < requests_.size() && requests_[next_].time <= bar.time) {
    const std::size_t index = next_++;
    const std::size_t n = BarPath(bar, path, requests_[index].type == 0, bids);
    prices_ += n;
    Open(index, bar.time, bids[0], bids[0] + spread);
    // Taken only after Open, whose push may have moved the entries. The new order is the last one,
    // so pop_back removes the right one.
    Live& live = live_.back();
    for (std::size_t i = 1; i < n; ++i) {
      if (!Step(live, bar.time, bids[i], bids[i] + spread)) {
        live_.pop_back();
        break;
      }
    }
  }
}

// May be called once only, since the results are moved out. Orders still open are valued at the
// last bid and ask in their snapshots.
RunResult Simulation::Finish() {
  for (Live& live : live_) {
    Close(live, lastTime_, CloseReason::EndOfData);
  }
  live_.clear();
  RunResult run;
  // Has to come before the move on the next line, which takes the results away.
  run.summary = Summarize(results_);
  run.orders = std::move(results_);
  run.prices = prices_;
  return run;
}

Summary Summarize(const std::vector<OrderResult>& orders) {
  Summary summary;
  for (const OrderResult& order : orders) {
    if (!order.opened) {
      ++summary.notOpened;
      continue;
    }
    ++summary.orders;
    // Judged after commission: 5 points gained with a commission of 7 count as a loss of 2.
    if (order.profit >= Epsilon) {
      ++summary.wins;
    } else if (order.profit <= -Epsilon) {
      ++summary.losses;
      // Starts at 0 and only goes down, so it is negative, or 0 without losses.
      summary.largestLoss = std::min(summary.largestLoss, order.profit);
    } else {
      ++summary.flat;
    }
    summary.totalPoints += order.profit;
    summary.timeInTrade += order.closeTime - order.openTime;
  }
  if (summary.orders > 0) {
    summary.averagePoints = summary.totalPoints / static_cast<double>(summary.orders);
    summary.averageTimeInTrade = summary.timeInTrade / static_cast<double>(summary.orders);
  }
  return summary;
}

// Turns a group's own order numbers back into the caller's before passing a call on. It runs on
// the group's thread and refers to the group's index list, which must stay in place.
class OrderGroups::Mapped final : public Observer {
 public:
  Mapped(Observer* target, const std::vector<std::size_t>& index)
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

// Blocks of ticks waiting for one group; a null block is the end.
struct OrderGroups::Queue {
  static constexpr std::size_t kDepth = 8;
  std::mutex mutex;
  // Serves both directions: a group waiting for a block and the feeding thread waiting for room.
  std::condition_variable changed;
  std::deque<std::shared_ptr<const std::vector<Quote>>> blocks;
};

// Buffers of ticks that every group has finished with.
struct OrderGroups::Pool {
  // Needed because a block's last holder, whichever thread that is, puts the buffer back.
  std::mutex mutex;
  std::vector<std::unique_ptr<std::vector<Quote>>> spare;
};

OrderGroups::OrderGroups(const Settings& settings, std::span<const OrderRequest> orders,
                         bool recordEvents, Observer* observer, unsigned groups,
                         const BrokerRules& broker)
    : pool_(std::make_unique<Pool>()), orders_(orders.size()) {
  // Never more groups than orders, and at least one: 8 groups for 3 orders become 3, and no orders
  // still give 1.
  groups = std::max(1u, std::min<unsigned>(groups, static_cast<unsigned>(orders.size())));
  // Sized and filled before the simulations are built, because those keep views into these lists,
  // and a later change could leave the views dangling.
  requests_.resize(groups);
  index_.resize(groups);
  // Dealt out in turn, so orders near in time fall into different groups.
  for (std::size_t i = 0; i < orders.size(); ++i) {
    // Five orders in two groups become 0, 2, 4 and 1, 3, so each group stays sorted by time.
    requests_[i % groups].push_back(orders[i]);
    index_[i % groups].push_back(i);
  }
  for (unsigned g = 0; g < groups; ++g) {
    Observer* mapped = nullptr;
    if (observer != nullptr) {
      // Each order's drawing is touched by its own group only.
      observers_.push_back(std::make_unique<Mapped>(observer, index_[g]));
      mapped = observers_.back().get();
    }
    simulations_.push_back(
        std::make_unique<Simulation>(settings, requests_[g], recordEvents, mapped, broker));
    queues_.push_back(std::make_unique<Queue>());
  }
  // Threads start only once every queue and simulation exists; Play reads both vectors, which must
  // no longer grow.
  for (unsigned g = 0; g < groups; ++g) {
    threads_.emplace_back(&OrderGroups::Play, this, g);
  }
}

// Destroying a thread that is still joinable ends the program, so an object dropped without Finish
// is finished here and its result discarded.
OrderGroups::~OrderGroups() {
  if (!threads_.empty()) {
    Finish();
  }
}

void OrderGroups::Play(std::size_t group) {
  Queue& queue = *queues_[group];
  for (;;) {
    std::shared_ptr<const std::vector<Quote>> block;
    {
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock, [&] { return !queue.blocks.empty(); });
      // Only the hand-over happens under the lock; the block is played after it is released, so
      // the feeder can go on queueing.
      block = std::move(queue.blocks.front());
      queue.blocks.pop_front();
    }
    queue.changed.notify_all();
    // The end marker is queued last, so every block before it has been played.
    if (!block) {
      return;
    }
    simulations_[group]->Ticks(*block);
  }
}

void OrderGroups::Ticks(std::span<const Quote> quotes) {
  if (quotes.empty()) {
    return;
  }
  std::unique_ptr<std::vector<Quote>> buffer;
  {
    std::lock_guard lock(pool_->mutex);
    if (!pool_->spare.empty()) {
      buffer = std::move(pool_->spare.back());
      pool_->spare.pop_back();
    }
  }
  if (!buffer) {
    buffer = std::make_unique<std::vector<Quote>>();
  }
  // A recycled buffer keeps its capacity, so blocks of similar size need no new memory.
  buffer->assign(quotes.begin(), quotes.end());
  // The last group done with the block hands its buffer back.
  const std::shared_ptr<const std::vector<Quote>> block(
      buffer.release(), [pool = pool_.get()](std::vector<Quote>* done) {
        std::unique_ptr<std::vector<Quote>> owned(done);
        std::lock_guard lock(pool->mutex);
        pool->spare.push_back(std::move(owned));
      });
  for (auto& queue : queues_) {
    std::unique_lock lock(queue->mutex);
    // A group with 8 blocks waiting holds up the caller, which bounds the memory used to the pace
    // of the slowest group.
    queue->changed.wait(lock, [&] { return queue->blocks.size() < Queue::kDepth; });
    queue->blocks.push_back(block);
    lock.unlock();
    queue->changed.notify_all();
  }
}

RunResult OrderGroups::Finish() {
  for (auto& queue : queues_) {
    {
      std::lock_guard lock(queue->mutex);
      // The end marker does not wait for room, so a queue may briefly exceed its depth.
      queue->blocks.push_back(nullptr);
    }
    queue->changed.notify_all();
  }
  // The simulations may be read only after their threads have ended.
  for (std::thread& thread : threads_) {
    thread.join();
  }
  threads_.clear();
  RunResult run;
  run.orders.resize(orders_);
  for (std::size_t g = 0; g < simulations_.size(); ++g) {
    RunResult part = simulations_[g]->Finish();
    // Assigned, not added: every group counts all the ticks, so 1000 ticks in 4 groups stay 1000.
    run.prices = part.prices;
    for (std::size_t i = 0; i < part.orders.size(); ++i) {
      // With three groups, entry 2 of group 1 goes back to place 7.
      run.orders[index_[g][i]] = std::move(part.orders[i]);
    }
  }
  // Summed afresh in the caller's order, so even the rounding of the totals matches a single
  // Simulation.
  run.summary = Summarize(run.orders);
  return run;
}

RunResult RunTicks(const Settings& settings, std::span<const OrderRequest> orders,
                   std::span<const Quote> quotes, bool recordEvents, const BrokerRules& broker) {
  Simulation simulation(settings, orders, recordEvents, nullptr, broker);
  simulation.Ticks(quotes);
  return simulation.Finish();
}

RunResult RunBars(const Settings& settings, std::span<const OrderRequest> orders,
                  std::span<const Bar> bars, Path path, double spreadPoints, bool recordEvents,
                  const BrokerRules& broker) {
  Simulation simulation(settings, orders, recordEvents, nullptr, broker);
  for (const Bar& bar : bars) {
    // NaN marks a bar without a spread of its own; a spread of 0 is used as it is.
    simulation.OnBar(bar, path, std::isnan(bar.spread) ? spreadPoints : bar.spread);
  }
  return simulation.Finish();
}

}  // namespace tarnvex::replay
