#include "model/simulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace tarnvex::replay {
namespace {

bool HasLevel(double price) { return !(price > -Epsilon && price < Epsilon); }

// The first of the items from `from` on whose time is at or after `time`.
template <class Item>
std::size_t FirstFrom(std::span<const Item> items, std::size_t from, double time) {
  return static_cast<std::size_t>(
      std::lower_bound(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(), time,
                       [](const Item& item, double t) { return item.time < t; }) -
      items.begin());
}

}  // namespace

const char* OrderTypeName(int32_t type) { return type == 0 ? "buy" : "sell"; }

const char* EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::Open:
      return "open";
    case EventKind::Modify:
      return "modify";
    case EventKind::Refused:
      return "refused";
    case EventKind::Close:
      return "close";
  }
  return "?";
}

const char* CloseReasonName(CloseReason reason) {
  switch (reason) {
    case CloseReason::None:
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
    case CloseReason::CloseTime:
      return "close time";
    case CloseReason::MaxHold:
      return "max hold";
  }
  return "?";
}

const char* NotOpenedName(NotOpened why) {
  switch (why) {
    case NotOpened::None:
      return "";
    case NotOpened::NoPrice:
      return "no price at or after its time";
    case NotOpened::MaxOpen:
      return "max open";
    case NotOpened::OffWindow:
      return "outside the window";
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

Simulation::Simulation(const Settings& settings, std::span<const OrderRequest> orders,
                       bool recordEvents, Observer* observer, const BrokerRules& broker,
                       const PositionRules& positions)
    : settings_(settings),
      broker_(broker),
      positions_(positions),
      requests_(orders),
      record_(recordEvents),
      observer_(observer) {
  results_.resize(orders.size());
  timed_ = positions.maxHold.has_value();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    results_[i].type = orders[i].type;
    results_[i].requestTime = orders[i].time;
    timed_ = timed_ || orders[i].closeTime.has_value();
  }
}

// Running extremes, no copy of the prices: an extreme is new once it is
// Epsilon beyond the old one, so its time is the first time it was reached.
void Simulation::Live::See(double profit, double time) {
  if (profit - mae <= -Epsilon) {
    mae = profit;
    maeTime = time;
  }
  if (profit - mfe >= Epsilon) {
    mfe = profit;
    mfeTime = time;
  }
}

void Simulation::Value(Live& live, double profit) {
  live.worth = profit - broker_.commission;
  moved_ = true;
}

WidePoints Simulation::Equity() const {
  WidePoints equity = closed_;
  for (const Live& live : live_) {
    equity += ToWide(live.worth);
  }
  return equity;
}

// The sum in doubles is off the exact one by less than n x 2^-53 of the
// sum of magnitudes, each worth's truncation to the grid by less than
// 2^-64: the margin here is wider by far. Beyond 2^60 a worth may be
// clamped on the grid.
inline bool Simulation::SurelyUnchanging() const {
  if (live_.size() == 1) {
    const double worth = live_.front().worth;
    return worth > oneAbove_ && worth < oneUpTo_;
  }
  if (!(openAbove_ < openUpTo_)) {
    return false;
  }
  double sum = 0;
  double size = 0;
  for (const Live& live : live_) {
    sum += live.worth;
    size += std::fabs(live.worth);
  }
  const double margin = (static_cast<double>(live_.size()) + 4) * ((size * 0x1p-48) + 0x1p-56);
  return size < 0x1p60 && sum + margin < openUpTo_ && sum - margin > openAbove_;
}

// Each end moved inwards by more than its conversion may be off.
void Simulation::Rebound() {
  openAbove_ = openUpTo_ = oneAbove_ = oneUpTo_ = 0;
  // Without a band nothing is left out, so nothing waits for a minute's end.
  bandUntil_ = std::numeric_limits<double>::infinity();
  if (const std::optional<EquityFold::Band> band = fold_.Unchanging()) {
    bandUntil_ = band->until;
    const auto inwards = [](double value) { return (std::fabs(value) * 0x1p-48) + 0x1p-56; };
    const double above = FromWide(band->above - closed_);
    const double upTo = FromWide(band->upTo - closed_);
    openAbove_ = above + inwards(above);
    openUpTo_ = upTo - inwards(upTo);
    // One order open: a worth between these has a margin below 5 x that
    // of the larger end (its magnitude at most that end's).
    const double slack =
        5 * ((std::max(std::fabs(openAbove_), std::fabs(openUpTo_)) * 0x1p-48) + 0x1p-56);
    if (openAbove_ < openUpTo_ && std::max(std::fabs(openAbove_), std::fabs(openUpTo_)) < 0x1p59) {
      oneAbove_ = openAbove_ + slack;
      oneUpTo_ = openUpTo_ - slack;
    }
  }
}

// The worths still hold the last price's values until the next price is
// played: the equity of a price left out, summed once its minute ends.
void Simulation::SettleLeftOut() {
  if (!markedLast_ && fold_.Sampled()) {
    marked_ = Equity();
    markedLast_ = true;
    fold_.Settle(marked_);
  }
}

// Apart from the price loop: most prices never come here.
[[gnu::noinline]] void Simulation::MarkSummed(double time, std::uint64_t at, bool closed) {
  Mark(time, at, Equity(), closed);
}

// Only a change is marked: the equity's sum over the units changes at the
// same prices however the orders were dealt to them.
void Simulation::Mark(double time, std::uint64_t at, WidePoints equity, bool closed) {
  const bool moved = equity != marked_ || !markedLast_;
  if (!moved && !closed) {
    return;
  }
  markedLast_ = true;
  if (taped_) {
    // The rows of one Feed are one chunk of the combiner's, of far fewer
    // than 2^28 rows.
    auto place = static_cast<std::uint32_t>(at - (rows_ * 4));
    if (closed) {
      place |= EquityMark::kClosedAt;
    }
    const WidePoints change = equity - marked_;
    constexpr WidePoints kBeyond = WidePoints{1} << 95;
    if (change >= -kBeyond && change < kBeyond) [[likely]] {
      marks_.push_back(EquityMark{time, static_cast<std::uint64_t>(change),
                                  static_cast<std::int32_t>(change >> 64), place});
    } else {
      const WidePoints rest = change & (kBeyond - 1);
      marks_.push_back(EquityMark{time, static_cast<std::uint64_t>(rest),
                                  static_cast<std::int32_t>(rest >> 64), place});
      marks_.push_back(EquityMark{time, static_cast<std::uint64_t>((change - rest) >> 95), 0,
                                  (place & ~EquityMark::kClosedAt) | EquityMark::kScaled});
    }
    span_.least = std::min(span_.least, equity);
    span_.most = std::max(span_.most, equity);
  } else {
    if (moved) {
      fold_.See(time, equity);
      stale_ = true;
    }
    if (closed) {
      fold_.SeeClose(time, equity);
    }
  }
  marked_ = equity;
}

void Simulation::Open(std::size_t index, double time, double bid, double ask) {
  Live live{index, {}, time};
  double* s = live.snapshot;
  const bool buy = requests_[index].type == 0;
  s[OrderType] = buy ? 0 : 1;
  s[Bid] = bid;
  s[Ask] = ask;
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
  // The opening price's exit side starts both excursions.
  live.mae = live.mfe = CalcProfit(settings_.params, s);
  live.maeTime = live.mfeTime = time;
  // The earlier of the order's own close time and the longest hold; at
  // the same time its own.
  live.exitTime = std::numeric_limits<double>::infinity();
  if (const std::optional<double>& closeTime = requests_[index].closeTime) {
    live.exitTime = *closeTime;
    live.exitReason = CloseReason::CloseTime;
  }
  if (positions_.maxHold && time + *positions_.maxHold < live.exitTime) {
    live.exitTime = time + *positions_.maxHold;
    live.exitReason = CloseReason::MaxHold;
  }
  Value(live, live.mae);
  live_.push_back(live);
}

void Simulation::Close(Live& live, double time, CloseReason reason) {
  double* s = live.snapshot;
  OrderResult& result = results_[live.index];
  // A stop loss and a close action are market orders and may fill worse
  // than the price; a take profit is a limit, and the end of the data only
  // values what is left open.
  const bool market = reason == CloseReason::StopLoss || reason == CloseReason::StealthClose ||
                      reason == CloseReason::SafeClose || reason == CloseReason::CloseTime ||
                      reason == CloseReason::MaxHold;
  if (market && broker_.slippage != 0) {
    const double slip = broker_.slippage * settings_.params[PointSize];
    if (s[OrderType] == 0) {
      s[Bid] = s[Bid] - slip;
    } else {
      s[Ask] = s[Ask] + slip;
    }
  }
  const double profit = CalcProfit(settings_.params, s);
  live.See(profit, time);
  result.maePoints = live.mae;
  result.mfePoints = live.mfe;
  result.maeTime = live.maeTime;
  result.mfeTime = live.mfeTime;
  result.closeTime = time;
  result.closePrice = OrderPrice(s);
  result.commission = broker_.commission;
  result.profit = profit - broker_.commission;
  result.reason = reason;
  if (record_) {
    result.events.push_back(Event{time, EventKind::Close, reason, Refusal::None, "",
                                  result.closePrice, s[StopLoss], s[TakeProfit], s[StopLoss],
                                  s[TakeProfit], profit});
  }
  closed_ += ToWide(result.profit);
  ++closes_;
  moved_ = true;
  stale_ = true;
}

Refusal Simulation::Check(const double* snapshot, double stopLoss, double takeProfit) const {
  if (!broker_.minStopDistance) {
    return Refusal::None;
  }
  const double* s = snapshot;
  const bool buy = s[OrderType] == 0;
  // Levels are measured from the price they are filled at: the bid for a
  // buy, the ask for a sell. A gap is positive on the right side.
  const double price = buy ? s[Bid] : s[Ask];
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
    return least - gap >= Epsilon ? tooClose : Refusal::None;
  };
  if (checked(s[StopLoss], stopLoss)) {
    const Refusal refusal = judge(buy ? price - stopLoss : stopLoss - price, Refusal::StopWrongSide,
                                  Refusal::StopTooClose);
    if (refusal != Refusal::None) {
      return refusal;
    }
  }
  if (checked(s[TakeProfit], takeProfit)) {
    return judge(buy ? takeProfit - price : price - takeProfit, Refusal::TargetWrongSide,
                 Refusal::TargetTooClose);
  }
  return Refusal::None;
}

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

template <bool kBars, bool kTimed>
bool Simulation::Step(Live& live, double time, double bid, double ask, bool inBar) {
  double* s = live.snapshot;
  // The order's exit price at the price before: a level it had not reached
  // then and reaches now lies on the way between the two.
  double before = 0;
  if constexpr (kBars) {
    before = s[OrderType] == 0 ? s[Bid] : s[Ask];
  }
  // The same exit price as the one before, bit for bit: with nothing
  // changed since the last round of calls, its answers stand (see
  // Live::quiet). A buy is only ever valued at the bid and a sell at the
  // ask, by the broker and by every export, so the other side may move.
  const std::size_t exitSlot = s[OrderType] == 0 ? Bid : Ask;
  const bool samePrice = std::bit_cast<std::uint64_t>(s[exitSlot]) ==
                         std::bit_cast<std::uint64_t>(exitSlot == Bid ? bid : ask);
  s[Bid] = bid;
  s[Ask] = ask;
  live.lastTime = time;
  if (observer_ != nullptr) {
    observer_->OnPrice(live.index, time, bid, ask);
  }
  // SafeMode's clock is whole seconds in 32 bits: the time is floored (the
  // reader has checked it fits).
  const bool useSafe = settings_.flags[UseSafe] != 0;
  const auto now = useSafe ? static_cast<int32_t>(std::floor(time)) : 0;
  // A price that gives the broker and the host exactly the inputs of the
  // last one, after which nothing changed, would change nothing again: the
  // broker filled nothing at that price and these levels, and the host's
  // calls did nothing. Nearly half the ticks of a typical file repeat the
  // exit price of the one before. Time alone may close it, though.
  const bool timeUp = kTimed && time >= live.exitTime;
  if (samePrice && live.quiet && now == live.quietSecond && !timeUp) {
    return true;
  }
  // The broker first: levels set on an earlier price are filled once the
  // price reaches them, the stop loss before the take profit. A price that
  // jumps past a level (a tick, the first price of a bar) fills at the
  // price; inside a bar the price went through every price between two of
  // its points, so a level reached on the way fills at the level.
  const bool buy = s[OrderType] == 0;
  const double stopLoss = s[StopLoss];
  const double takeProfit = s[TakeProfit];
  const auto fill = [&](double level, bool wasShort) {
    if (kBars && inBar && wasShort) {
      s[buy ? Bid : Ask] = level;
    }
  };
  if (HasLevel(stopLoss) && (buy ? bid - stopLoss < Epsilon : ask - stopLoss > -Epsilon)) {
    fill(stopLoss, buy ? before - stopLoss >= Epsilon : before - stopLoss <= -Epsilon);
    Close(live, time, CloseReason::StopLoss);
    return false;
  }
  if (HasLevel(takeProfit) && (buy ? bid - takeProfit > -Epsilon : ask - takeProfit < Epsilon)) {
    fill(takeProfit, buy ? before - takeProfit <= -Epsilon : before - takeProfit >= Epsilon);
    Close(live, time, CloseReason::TakeProfit);
    return false;
  }
  // Then the host: an exit by time first (a market close, as a close
  // action), else StealthMode, SafeMode, ManageProfit, each seeing the
  // levels the one before set.
  if constexpr (kTimed) {
    if (timeUp) {
      Close(live, time, live.exitReason);
      return false;
    }
  }
  live.quiet = false;
  s[ProfitPoints] = CalcProfit(settings_.params, s);
  live.See(s[ProfitPoints], time);
  Value(live, s[ProfitPoints]);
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
  const bool stealthActed = action != ActionNone;
  if (useSafe) {
    if (SafeMode(settings_.flags, settings_.params, s, now) == ActionClose) {
      Close(live, time, CloseReason::SafeClose);
      return false;
    }
  }
  ManageProfit(settings_.flags, settings_.params, s, &action, &newStopLoss, &newTakeProfit);
  if (action == ActionModify) {
    Modify(live, time, "ManageProfit", newStopLoss, newTakeProfit);
  } else if (!stealthActed) {
    live.quiet = true;
    live.quietSecond = now;
  }
  return true;
}

bool Simulation::EndOfWindow(double time) {
  if (!window_ || !window_->closeAtEnd || time < window_->to) {
    return false;
  }
  SettleLeftOut();
  // The window ended at the price before: nothing after it may decide
  // anything, so what is open closes there, as at the end of the data.
  for (Live& live : live_) {
    Close(live, lastTime_, CloseReason::EndOfData);
  }
  live_.clear();
  done_ = true;
  return true;
}

void Simulation::Tick(const Quote& quote, std::uint64_t at) {
  if (quote.time >= bandUntil_) [[unlikely]] {
    SettleLeftOut();  // before any worth moves on
  }
  if (EndOfWindow(quote.time)) {
    return;
  }
  lastTime_ = quote.time;
  bool held = !live_.empty();
  if (held) {
    if (timed_) {
      std::erase_if(live_, [&](Live& live) {
        return !Step<false, true>(live, quote.time, quote.bid, quote.ask, false);
      });
    } else {
      std::erase_if(live_, [&](Live& live) {
        return !Step<false, false>(live, quote.time, quote.bid, quote.ask, false);
      });
    }
  }
  // Orders open at the first price at or after their time; the host
  // manages them from the next price on. In a window, one whose first
  // price lies outside it belongs to another window and stays unopened.
  while (next_ < requests_.size() && requests_[next_].time <= quote.time) {
    if (MayOpen(next_, !window_ || (quote.time >= window_->from && quote.time < window_->to))) {
      Open(next_, quote.time, quote.bid, quote.ask);
      held = true;
      // An exit due by now closes it at once, at the price it opened at.
      Live& live = live_.back();
      if (quote.time >= live.exitTime) {
        Close(live, quote.time, live.exitReason);
        live_.pop_back();
      }
    }
    ++next_;
  }
  // The equity moves only while an order is open or closes, and only if
  // one was valued again. Most prices fall where the fold changes nothing
  // (below the peak, above the deepest fall, with the curve above the
  // minute's low): those need no exact sum. A close is a row of the curve.
  if (held && moved_) {
    moved_ = false;
    if (stale_ && !taped_) {
      Rebound();
      stale_ = false;
    }
    const bool closed = closes_ != markedCloses_;
    markedCloses_ = closes_;
    if (!taped_ && !closed && quote.time < bandUntil_ && SurelyUnchanging()) {
      markedLast_ = false;
    } else {
      MarkSummed(quote.time, at * 4, closed);
    }
  }
}

bool Simulation::MayOpen(std::size_t index, bool inWindow) {
  NotOpened& why = results_[index].notOpened;
  if (!inWindow) {
    why = NotOpened::OffWindow;
  } else if (positions_.maxOpen && live_.size() >= *positions_.maxOpen) {
    why = NotOpened::MaxOpen;
  }
  return why == NotOpened::None;
}

void Simulation::PlayBar(const Quote* points, std::size_t count, const Quote* sells,
                         std::size_t sellCount, std::uint64_t at) {
  const double time = points[0].time;
  if (EndOfWindow(time)) {
    return;
  }
  lastTime_ = time;
  // Each order plays the whole bar in turn: the equity at each point of
  // the path is the profit closed before the bar and every order's value
  // at that point, or its profit from the point it closed at.
  const WidePoints before = closed_;
  WidePoints equity[4] = {};
  bool held = !live_.empty();
  // The first price of a bar comes after a gap; the others continue it.
  const auto play = [&](Live& live) {
    const bool sell = live.snapshot[OrderType] != 0;
    const Quote* seen = sell ? sells : points;
    const std::size_t seenCount = sell ? sellCount : count;
    for (std::size_t p = 0; p < seenCount; ++p) {
      if (!(timed_ ? Step<true, true>(live, time, seen[p].bid, seen[p].ask, p != 0)
                   : Step<true, false>(live, time, seen[p].bid, seen[p].ask, p != 0))) {
        const WidePoints profit = ToWide(results_[live.index].profit);
        for (std::size_t q = p; q < count; ++q) {
          equity[q] += profit;
        }
        return false;
      }
      equity[p] += ToWide(live.worth);
    }
    return true;
  };
  if (held) {
    std::erase_if(live_, [&](Live& live) { return !play(live); });
  }
  // Orders open at the first price of the first bar at or after their
  // time, and are managed at that price too, before the path moves on: a
  // level set there is reached on the way to the bar's next price, and
  // filled at the level. In a window, an order whose bar lies outside it
  // belongs to another window and stays unopened.
  while (next_ < requests_.size() && requests_[next_].time <= time) {
    if (MayOpen(next_, !window_ || (time >= window_->from && time < window_->to))) {
      Open(next_, time, points[0].bid, points[0].ask);
      held = true;
      if (!play(live_.back())) {
        live_.pop_back();
      }
    }
    ++next_;
  }
  if (held) {
    // A close inside the bar is sampled after its path.
    for (std::size_t p = 0; p < count; ++p) {
      Mark(time, at * 4 + p, before + equity[p], p + 1 == count && closes_ != markedCloses_);
    }
    markedCloses_ = closes_;
  }
}

void Simulation::Feed(std::span<const Quote> ticks) {
  std::size_t i = 0;
  while (i < ticks.size() && !done_) {
    if (live_.empty()) {
      // Nothing open: on to the first tick at or after the next order.
      const std::size_t due =
          next_ < requests_.size() ? FirstFrom(ticks, i, requests_[next_].time) : ticks.size();
      if (due > i) {
        lastTime_ = ticks[due - 1].time;
        i = due;
        continue;
      }
    }
    Tick(ticks[i], rows_ + i);
    ++i;
  }
  rows_ += ticks.size();
}

void Simulation::Feed(std::span<const Bar> bars, const StreamSpec& stream, double spreadPoints,
                      const StreamSpec* sells) {
  std::size_t i = 0;
  while (i < bars.size() && !done_) {
    if (live_.empty()) {
      // Nothing open: on to the first bar at or after the next order.
      const std::size_t due =
          next_ < requests_.size() ? FirstFrom(bars, i, requests_[next_].time) : bars.size();
      if (due > i) {
        lastTime_ = bars[due - 1].time;
        i = due;
        continue;
      }
    }
    Quote points[4];
    const std::size_t count = BarQuotes(bars[i], stream, spreadPoints, points);
    if (sells != nullptr && !(*sells == stream)) {
      Quote sellPoints[4];
      PlayBar(points, count, sellPoints, BarQuotes(bars[i], *sells, spreadPoints, sellPoints),
              rows_ + i);
    } else {
      PlayBar(points, count, points, count, rows_ + i);
    }
    ++i;
  }
  rows_ += bars.size();
}

RunResult Simulation::Finish() {
  SettleLeftOut();
  for (Live& live : live_) {
    Close(live, lastTime_, CloseReason::EndOfData);
  }
  live_.clear();
  for (OrderResult& result : results_) {
    if (!result.opened && result.notOpened == NotOpened::None) {
      result.notOpened = NotOpened::NoPrice;
    }
  }
  RunResult run;
  run.summary = Summarize(results_);
  run.orders = std::move(results_);
  return run;
}

Summary Summarize(const std::vector<OrderResult>& orders) {
  Summary summary;
  for (const OrderResult& order : orders) {
    if (!order.opened) {
      ++summary.notOpened;
      if (order.notOpened == NotOpened::MaxOpen) {
        ++summary.notOpenedMaxOpen;
      }
      continue;
    }
    ++summary.orders;
    if (order.profit >= Epsilon) {
      ++summary.wins;
    } else if (order.profit <= -Epsilon) {
      ++summary.losses;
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

}  // namespace tarnvex::replay
