// The simulated host and broker. A Simulation is fed quotes in time order
// and plays them through the library's exports for every order, as a host
// script would. It depends on nothing but its settings, its orders and the
// quotes it is fed, so many of them run side by side over one shared stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/prices.h"
#include "model/settings.h"

namespace tarnvex::replay {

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

enum class EventKind { Open, Modify, Refused, Close };
enum class CloseReason { None, StopLoss, TakeProfit, StealthClose, SafeClose, EndOfData };
const char* CloseReasonName(CloseReason reason);
// "open", "modify", "refused", "close".
const char* EventKindName(EventKind kind);
// Why the broker turned a modification down.
enum class Refusal { None, StopTooClose, StopWrongSide, TargetTooClose, TargetWrongSide };
const char* RefusalName(Refusal refusal);

struct Event {
  double time;
  EventKind kind;
  CloseReason reason;  // for Close
  Refusal refusal;     // for Refused
  const char* by;      // for Modify and Refused: the export that asked for it
  double price;        // the order's exit price at the event (open price for Open)
  // For Refused the new levels are the ones asked for; the order keeps
  // the old ones.
  double oldStopLoss, oldTakeProfit, newStopLoss, newTakeProfit;
  double profit;  // points, at the event's price, before the commission
};

struct OrderResult {
  int32_t type = 0;  // 0 buy, 1 sell
  double requestTime = 0;
  bool opened = false;
  double openTime = 0, openPrice = 0;
  double closeTime = 0, closePrice = 0;
  double profit = 0;      // points, after the commission
  double commission = 0;  // points taken from the profit
  CloseReason reason = CloseReason::None;
  std::size_t modifications = 0;
  std::size_t refusals = 0;   // modifications the broker turned down
  std::vector<Event> events;  // when recorded
};

struct Summary {
  std::size_t orders = 0;  // orders that opened
  std::size_t notOpened = 0;
  std::size_t wins = 0, losses = 0, flat = 0;
  double totalPoints = 0, averagePoints = 0, largestLoss = 0;
  double timeInTrade = 0, averageTimeInTrade = 0;  // seconds
};

struct RunResult {
  // Every order of the replay by number; for a replay of a window only the
  // orders that opened in it, their numbers among all the orders in numbers.
  std::vector<OrderResult> orders;
  std::vector<std::size_t> numbers;
  Summary summary;
  std::uint64_t prices = 0;  // quotes replayed: ticks, or bars times their path's prices
  TimeSpan span;             // of the prices replayed
};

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
  // of each order is kept, which is what sweeps need.
  // quotesPerBar is the number of prices a bar of the stream shows (4 for
  // open, high, low and close), 1 for ticks or a bar's close alone: between
  // two prices of one bar the price passed every price in between.
  Simulation(const Settings& settings, std::span<const OrderRequest> orders, bool recordEvents,
             Observer* observer = nullptr, const BrokerRules& broker = {},
             std::size_t quotesPerBar = 1);
  // The next quotes, in time order, starting at the first price of a bar;
  // skips quickly over quotes while no order is open or due.
  void Feed(std::span<const Quote> quotes);
  // Closes what is still open at the last price and sums up (without the
  // count of prices, which is the stream's).
  RunResult Finish();
  // Limits the replay to a window of the data; before the first Feed.
  void LimitTo(const ReplayWindow& window) { window_ = window; }

 private:
  struct Live {
    std::size_t index;
    double snapshot[OrderSnapshotLength];
    double lastTime;
  };
  // inBar: the quote continues a bar from the price before it.
  void Tick(const Quote& quote, bool inBar);
  void Open(std::size_t index, double time, double bid, double ask);
  // One price seen by one open order; false once it has closed.
  bool Step(Live& live, double time, double bid, double ask, bool inBar);
  void Close(Live& live, double time, CloseReason reason);
  void Modify(Live& live, double time, const char* by, double stopLoss, double takeProfit);
  [[nodiscard]] Refusal Check(const double* snapshot, double stopLoss, double takeProfit) const;

  Settings settings_;
  BrokerRules broker_;
  std::size_t quotesPerBar_;
  std::span<const OrderRequest> requests_;
  bool record_;
  Observer* observer_;
  std::vector<OrderResult> results_;
  std::vector<Live> live_;
  std::size_t next_ = 0;
  double lastTime_ = 0;
  std::optional<ReplayWindow> window_;
  bool done_ = false;  // past the end of a window that closes at its end
};

Summary Summarize(const std::vector<OrderResult>& orders);

}  // namespace tarnvex::replay
