// The simulated host and broker. A Simulation is fed prices in time order
// (ticks, or bars turned into a short path of prices) and plays them
// through the library's exports for every order, as a host script would.
// It depends on nothing but its settings, its orders and the prices it is
// fed, so sweeps run many of them side by side over one shared price list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "prices.h"
#include "settings.h"

namespace tarnvex::replay {

// The order in which a bar's prices are seen.
enum class Path { Ohlc, Olhc, Pessimistic, Optimistic, Close };
inline constexpr Path kAllPaths[] = {Path::Ohlc, Path::Olhc, Path::Pessimistic, Path::Optimistic,
                                     Path::Close};
const char* PathName(Path path);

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
  std::vector<OrderResult> orders;
  Summary summary;
  std::uint64_t prices = 0;  // prices fed (path prices for bars)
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
  Simulation(const Settings& settings, std::span<const OrderRequest> orders, bool recordEvents,
             Observer* observer = nullptr, const BrokerRules& broker = {});
  void Tick(const Quote& quote);
  // The same for a run of ticks in time order; skips quickly over ticks
  // while no order is open or due.
  void Ticks(std::span<const Quote> quotes);
  // spreadPoints is the bar's spread column, or the --spread setting.
  void OnBar(const Bar& bar, Path path, double spreadPoints);
  // Closes what is still open at the last price and sums up.
  RunResult Finish();

 private:
  struct Live {
    std::size_t index;
    double snapshot[OrderSnapshotLength];
    double lastTime;
  };
  void Open(std::size_t index, double time, double bid, double ask);
  // One price seen by one open order; false once it has closed.
  bool Step(Live& live, double time, double bid, double ask);
  void Close(Live& live, double time, CloseReason reason);
  void Modify(Live& live, double time, const char* by, double stopLoss, double takeProfit);
  [[nodiscard]] Refusal Check(const double* snapshot, double stopLoss, double takeProfit) const;

  Settings settings_;
  BrokerRules broker_;
  std::span<const OrderRequest> requests_;
  bool record_;
  Observer* observer_;
  std::vector<OrderResult> results_;
  std::vector<Live> live_;
  std::size_t next_ = 0;
  std::uint64_t prices_ = 0;
  double lastTime_ = 0;
};

// The orders dealt out to a few Simulations, each on a thread of its own,
// that play the same ticks side by side; each takes the blocks of ticks at
// its own pace, up to a few blocks behind. Orders never affect one another,
// so the result is exactly that of one Simulation of all of them.
class OrderGroups {
 public:
  OrderGroups(const Settings& settings, std::span<const OrderRequest> orders, bool recordEvents,
              Observer* observer, unsigned groups, const BrokerRules& broker = {});
  ~OrderGroups();
  OrderGroups(const OrderGroups&) = delete;
  OrderGroups& operator=(const OrderGroups&) = delete;
  // Hands a run of consecutive ticks (copied) to every group.
  void Ticks(std::span<const Quote> quotes);
  RunResult Finish();

 private:
  class Mapped;
  struct Queue;
  struct Pool;
  void Play(std::size_t group);
  // The blocks' memory is recycled: a fresh block of a few MiB would be
  // faulted in page by page on this thread, the one every group waits for.
  // Declared first so that it outlives every block the queues still hold.
  std::unique_ptr<Pool> pool_;
  std::size_t orders_;
  std::vector<std::unique_ptr<Queue>> queues_;
  std::vector<std::thread> threads_;
  std::vector<std::vector<OrderRequest>> requests_;
  std::vector<std::vector<std::size_t>> index_;  // group's order -> order
  std::vector<std::unique_ptr<Mapped>> observers_;
  std::vector<std::unique_ptr<Simulation>> simulations_;
};

// Plays a whole price list; what sweeps run on each worker.
RunResult RunTicks(const Settings& settings, std::span<const OrderRequest> orders,
                   std::span<const Quote> quotes, bool recordEvents,
                   const BrokerRules& broker = {});
RunResult RunBars(const Settings& settings, std::span<const OrderRequest> orders,
                  std::span<const Bar> bars, Path path, double spreadPoints, bool recordEvents,
                  const BrokerRules& broker = {});

Summary Summarize(const std::vector<OrderResult>& orders);

}  // namespace tarnvex::replay
