// The simulated host and broker. A Simulation is fed quotes in time order
// and plays them through the library's exports for every order, as a host
// script would. It depends on nothing but its settings, its orders and the
// quotes it is fed, so many of them run side by side over one shared stream.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>
#include <tarnvex/replay/settings.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/equity_fold.h"
#include "model/quote_stream.h"

namespace tarnvex::replay {

// A replay of part of the data, [from, to) in seconds. An order belongs to
// the window in which it opens: only orders whose opening price lies in the
// window open. With closeAtEnd (a window to choose settings on) an order
// still open after the window's last price is closed at that price and the
// data after it is never looked at; without (a window to test them on) the
// orders it opened are followed to their close, however far that is.
struct ReplayWindow {
  double from = 0;
  double to = 0;
  bool closeAtEnd = false;
  bool operator==(const ReplayWindow&) const = default;
};

// Sees what the host sees; used to draw the chart.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnPrice(std::size_t order, double time, double bid, double ask) = 0;
  virtual void OnLevels(std::size_t order, double time, double stopLoss, double takeProfit) = 0;
};

class Simulation {
 public:
  // orders must be sorted by time. With recordEvents off only the outcome
  // of each order is kept, which is what sweeps need. A Simulation is fed
  // either ticks or bars.
  Simulation(const Settings& settings, std::span<const OrderRequest> orders, bool recordEvents,
             Observer* observer = nullptr, const BrokerRules& broker = {},
             const PositionRules& positions = {});
  // The next ticks, in time order; skips quickly over them while no order
  // is open or due. An order opens at a tick and is managed from the next
  // one on.
  void Feed(std::span<const Quote> ticks);
  // The next bars, in time order, each seen as the prices of the stream's
  // path (BarQuotes); skips quickly over them while no order is open or
  // due. An order opens at a bar's first price and is managed there too:
  // that price stands for the first ticks after the open. Between two
  // prices of one bar the price passed every price in between. With
  // sells, the sells see each bar through that stream's path instead (one
  // Simulation holding both sides of a path that shows them different
  // prices, for a count of open orders across both).
  void Feed(std::span<const Bar> bars, const StreamSpec& stream, double spreadPoints,
            const StreamSpec* sells = nullptr);
  // Closes what is still open at the last price and sums up (without the
  // count of prices, which is the stream's).
  RunResult Finish();
  // Limits the replay to a window of the data; before the first Feed.
  void LimitTo(const ReplayWindow& window) { window_ = window; }
  // With taped, the equity after each price the orders were open at goes
  // to marks (TakeMarks) for another to sum with other units'; without,
  // this Simulation folds it (Fold). Before the first Feed.
  void TapeEquity(bool taped) { taped_ = taped; }
  // The returns on a balance: see EquityFold::Track.
  void TrackBalance(double balance, double pointValue) { fold_.Track(balance, pointValue); }
  // Keeps the curve: see EquityFold::SampleCurve.
  void SampleCurve(bool sampled) { fold_.SampleCurve(sampled); }
  // The marks so far for other's, which the Simulation goes on with, and
  // the span of the equity over the prices since the last swap.
  EquitySpan SwapMarks(std::vector<EquityMark>& other) {
    marks_.swap(other);
    EquitySpan span = span_;
    span.to = marked_;
    span_ = EquitySpan{marked_, marked_, marked_, marked_};
    return span;
  }
  [[nodiscard]] const EquityFold& Fold() const { return fold_; }

 private:
  struct Live {
    std::size_t index;
    double snapshot[OrderSnapshotLength];
    double lastTime;
    // The last round of the host's calls changed nothing, neither levels
    // nor the order's state nor its counts (no close, no modification, not
    // even a refused one), at the snapshot as it stands and, with SafeMode
    // on, at the clock's second quietSecond. The exports are pure: at the
    // same price, second and levels they would answer the same again.
    bool quiet = false;
    std::int32_t quietSecond = 0;
    // The excursions so far: see OrderResult.
    double mae = 0, mfe = 0, maeTime = 0, mfeTime = 0;
    // The host closes it at the first price at or after exitTime, for
    // exitReason; never while exitTime is infinite.
    double exitTime = 0;
    CloseReason exitReason = CloseReason::None;
    // What the order would fetch now, after the commission: its part of
    // the equity, on the fixed-point grid once summed (see Equity).
    double worth = 0;
    void See(double profit, double time);
  };
  void Value(Live& live, double profit);
  // The closed profit and every open order's worth, summed exactly.
  [[nodiscard]] WidePoints Equity() const;
  // Whether the equity, bounded in doubles without summing it exactly,
  // surely lies where folding it would change nothing.
  [[nodiscard]] bool SurelyUnchanging() const;
  // The band of the fold less the closed profit, after either changed.
  void Rebound();
  // With the curve: the fold learns the equity of the last price left out.
  void SettleLeftOut();
  // closed: orders closed at this price (a sample of the curve).
  void Mark(double time, std::uint64_t at, WidePoints equity, bool closed);
  void MarkSummed(double time, std::uint64_t at, bool closed);
  // at: the price's row in the stream.
  void Tick(const Quote& quote, std::uint64_t at);
  // The prices of one bar, all at its time; every open order sees them in
  // turn, a sell those of sells (the same as points on most paths).
  void PlayBar(const Quote* points, std::size_t count, const Quote* sells, std::size_t sellCount,
               std::uint64_t at);
  // Whether the order due now opens: false, and why, when it does not.
  bool MayOpen(std::size_t index, bool inWindow);
  // Whether the window, if it closes at its end, ended before time; then
  // what is open closes at the price before.
  bool EndOfWindow(double time);
  void Open(std::size_t index, double time, double bid, double ask);
  // One price seen by one open order; false once it has closed. On bars
  // (kBars), inBar says that the price continues the bar from the price
  // before it; a tick never does.
  // kTimed: some order may close by time (timed_); without, the check is
  // left out of the loop that every price goes through.
  template <bool kBars, bool kTimed>
  bool Step(Live& live, double time, double bid, double ask, bool inBar);
  void Close(Live& live, double time, CloseReason reason);
  void Modify(Live& live, double time, const char* by, double stopLoss, double takeProfit);
  [[nodiscard]] Refusal Check(const double* snapshot, double stopLoss, double takeProfit) const;

  Settings settings_;
  BrokerRules broker_;
  PositionRules positions_;
  std::span<const OrderRequest> requests_;
  bool record_;
  Observer* observer_;
  std::vector<OrderResult> results_;
  std::vector<Live> live_;
  std::size_t next_ = 0;
  double lastTime_ = 0;
  std::optional<ReplayWindow> window_;
  // The equity: the closed orders' profit and the open orders' worth.
  WidePoints closed_ = 0;
  WidePoints marked_ = 0;   // the equity at the last mark
  std::uint64_t rows_ = 0;  // rows fed before the current Feed
  // The fold's band of equities that change nothing less the closed
  // profit (where the open orders' worth may lie), in doubles shrunk by
  // their rounding: nothing to skip with above >= upTo.
  double openAbove_ = 0;
  double openUpTo_ = 0;
  // The same, narrowed by the margin of one order's worth.
  double oneAbove_ = 0;
  double oneUpTo_ = 0;
  // The band holds for prices before this time (the curve's minute end).
  double bandUntil_ = std::numeric_limits<double>::infinity();
  bool done_ = false;   // past the end of a window that closes at its end
  bool timed_ = false;  // a longest hold, or an order with a close time
  bool taped_ = false;
  // Some order opened, was valued or closed since the last price marked:
  // without, the equity is the one marked (or skipped) at the price before.
  bool moved_ = false;
  // marked_ is the equity at the last price; false once a price was
  // skipped as surely unchanging (its equity was never summed).
  bool markedLast_ = true;
  // The fold or the closed profit changed since: the band is computed
  // again before it is next used (on ticks; bars never skip).
  bool stale_ = false;
  std::size_t closes_ = 0, markedCloses_ = 0;  // orders closed, by the last mark
  std::vector<EquityMark> marks_;
  EquitySpan span_;  // taped: since the last swap
  EquityFold fold_;
};

Summary Summarize(const std::vector<OrderResult>& orders);

}  // namespace tarnvex::replay
