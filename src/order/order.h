// One order as every decision reads it: a typed view of OrderSnapshot, made
// once at the export, that names each slot and tells the side.
#pragma once

#include <type_traits>

#include "order/tolerance.h"
#include "order/truncate.h"
#include "tarnvex.h"

namespace tarnvex {

class Order {
 public:
  explicit constexpr Order(const double* orderSnapshot) : slots_(orderSnapshot) {}

  // The same order with its side given as a constant (see OnItsSide).
  [[nodiscard]] constexpr Order WithSide(bool isBuy) const {
    return {slots_, isBuy ? Side::Buy : Side::Sell};
  }

  // OrderType as the host gave it. Every rule but IsSafe asks only whether
  // the order is a buy; IsSafe has a rule of its own for the type.
  [[nodiscard]] constexpr double Type() const { return slots_[TarnvexOrderType]; }

  // The type truncated toward zero is 0: a buy. Any other type is a sell:
  // NaN, the infinities and values past the int32 range too, which all
  // truncate to INT32_MIN. The conversion reads the type from memory, one
  // instruction fewer than a comparison of its magnitude with 1.
  [[nodiscard]] constexpr bool IsBuy() const {
    return side_ == Side::Unknown ? TruncateToInt32(Type()) == 0 : side_ == Side::Buy;
  }

  [[nodiscard]] constexpr double Bid() const { return slots_[TarnvexBid]; }
  [[nodiscard]] constexpr double Ask() const { return slots_[TarnvexAsk]; }
  [[nodiscard]] constexpr double OpenPrice() const { return slots_[TarnvexOpenPrice]; }
  [[nodiscard]] constexpr double OpenTime() const { return slots_[TarnvexOpenTime]; }
  [[nodiscard]] constexpr double TakeProfit() const { return slots_[TarnvexTakeProfit]; }
  [[nodiscard]] constexpr double StopLoss() const { return slots_[TarnvexStopLoss]; }
  [[nodiscard]] constexpr double ProfitPoints() const { return slots_[TarnvexProfitPoints]; }

 private:
  // Told from the type where it is needed, unless given.
  enum class Side : unsigned char { Unknown, Buy, Sell };

  constexpr Order(const double* orderSnapshot, Side side) : slots_(orderSnapshot), side_(side) {}

  const double* slots_;
  Side side_ = Side::Unknown;
};

// Runs a rule on the order with its side a constant: the rule is inlined
// once for a buy and once for a sell, so that each of its tests of the side
// folds away instead of being made again at run time. The side comes to the
// rule as a type as well, std::true_type for a buy, so that the compiler
// cannot merge the two calls back into one. Rules split only once their
// first tests, which do not look at the side, have passed.
template <typename Rule>
[[gnu::always_inline]] constexpr auto OnItsSide(const Order& order, Rule rule) {
  return order.IsBuy() ? rule(order.WithSide(true), std::true_type{})
                       : rule(order.WithSide(false), std::false_type{});
}

// +1 for a buy, -1 for a sell: the factor that puts a distance on the
// order's profit side.
constexpr double OrderDirection(const Order& order) { return order.IsBuy() ? 1.0 : -1.0; }

// The price at which the order would close now: a buy sells at Bid, a sell
// buys back at Ask.
constexpr double OrderPrice(const Order& order) {
  return order.IsBuy() ? order.Bid() : order.Ask();
}

}  // namespace tarnvex
