// One order as every decision reads it: a typed view of OrderSnapshot, made
// once at the export, that names each slot and tells the side.
#pragma once

#include "order/tolerance.h"
#include "tarnvex.h"

namespace tarnvex {

class Order {
 public:
  explicit constexpr Order(const double* orderSnapshot) : slots_(orderSnapshot) {}

  // OrderType as the host gave it. Every rule but IsSafe asks only whether
  // the order is a buy; IsSafe has a rule of its own for the type.
  [[nodiscard]] constexpr double Type() const { return slots_[TarnvexOrderType]; }

  // The type truncated toward zero is 0: a buy. That is exactly -1 < type
  // < 1, which one comparison of the magnitude tells without converting.
  // Any other type is a sell: NaN, the infinities and values past the int32
  // range too.
  [[nodiscard]] constexpr bool IsBuy() const { return Magnitude(Type()) < 1.0; }

  [[nodiscard]] constexpr double Bid() const { return slots_[TarnvexBid]; }
  [[nodiscard]] constexpr double Ask() const { return slots_[TarnvexAsk]; }
  [[nodiscard]] constexpr double OpenPrice() const { return slots_[TarnvexOpenPrice]; }
  [[nodiscard]] constexpr double OpenTime() const { return slots_[TarnvexOpenTime]; }
  [[nodiscard]] constexpr double TakeProfit() const { return slots_[TarnvexTakeProfit]; }
  [[nodiscard]] constexpr double StopLoss() const { return slots_[TarnvexStopLoss]; }
  [[nodiscard]] constexpr double ProfitPoints() const { return slots_[TarnvexProfitPoints]; }

 private:
  const double* slots_;
};

// +1 for a buy, -1 for a sell: the factor that puts a distance on the
// order's profit side.
constexpr double OrderDirection(const Order& order) { return order.IsBuy() ? 1.0 : -1.0; }

// The price at which the order would close now: a buy sells at Bid, a sell
// buys back at Ask.
constexpr double OrderPrice(const Order& order) {
  return order.IsBuy() ? order.Bid() : order.Ask();
}

}  // namespace tarnvex
