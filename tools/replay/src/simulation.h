// The simulated host and broker. A Simulation is fed quotes in time order
// and plays them through the library's exports for every order, as a host
// script would. It depends on nothing but its settings, its orders and the
// quotes it is fed, so many of them run side by side over one shared stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "prices.h"
#include "settings.h"

namespace tarnvex::replay {

enum class EventKind { Open, Modify, Close };
enum class CloseReason { None, StopLoss, TakeProfit, StealthClose, SafeClose, EndOfData };
const char* CloseReasonName(CloseReason reason);

struct Event {
  double time;
  EventKind kind;
  CloseReason reason;  // for Close
  const char* by;      // for Modify: the export that asked for it
  double price;        // the order's exit price at the event (open price for Open)
  double oldStopLoss, oldTakeProfit, newStopLoss, newTakeProfit;
  double profit;  // points, at the event's price
};

struct OrderResult {
  int32_t type = 0;  // 0 buy, 1 sell
  double requestTime = 0;
  bool opened = false;
  double openTime = 0, openPrice = 0;
  double closeTime = 0, closePrice = 0;
  double profit = 0;  // points
  CloseReason reason = CloseReason::None;
  std::size_t modifications = 0;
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
             Observer* observer = nullptr);
  // The next quotes, in time order; skips quickly over quotes while no
  // order is open or due.
  void Feed(std::span<const Quote> quotes);
  // Closes what is still open at the last price and sums up (without the
  // count of prices, which is the stream's).
  RunResult Finish();

 private:
  struct Live {
    std::size_t index;
    double snapshot[OrderSnapshotLength];
    double lastTime;
  };
  void Tick(const Quote& quote);
  void Open(std::size_t index, double time, double bid, double ask);
  // One price seen by one open order; false once it has closed.
  bool Step(Live& live, double time, double bid, double ask);
  void Close(Live& live, double time, CloseReason reason);
  void Modify(Live& live, double time, const char* by, double stopLoss, double takeProfit);

  Settings settings_;
  std::span<const OrderRequest> requests_;
  bool record_;
  Observer* observer_;
  std::vector<OrderResult> results_;
  std::vector<Live> live_;
  std::size_t next_ = 0;
  double lastTime_ = 0;
};

Summary Summarize(const std::vector<OrderResult>& orders);

}  // namespace tarnvex::replay
