// Direction and exit price of an order: the two facts every price formula
// starts from.
#pragma once

#include "order/type_code.h"
#include "tarnvex.h"

namespace tarnvex {

// +1 for a buy, -1 for a sell: the factor that puts a distance on the
// order's profit side.
constexpr double OrderDirection(const double* orderSnapshot) {
  return IsBuy(orderSnapshot) ? 1.0 : -1.0;
}

// The price at which the order would close now: a buy sells at Bid, a sell
// buys back at Ask. Written as a choice, so that inside a decision, where the
// type steers other branches too, the compiler keeps the buy and the sell
// paths apart instead of merging them and testing the type again.
constexpr double OrderPrice(const double* orderSnapshot) {
  return IsBuy(orderSnapshot) ? orderSnapshot[Bid] : orderSnapshot[Ask];
}

// The same price picked by its slot: a conditional move and no branch, for
// the OrderPrice export alone, which a host calls on buys and sells alike.
constexpr double OrderPriceBySlot(const double* orderSnapshot) {
  static_assert(Ask == Bid + 1);
  return orderSnapshot[Ask - (IsBuy(orderSnapshot) ? 1 : 0)];
}

// Runs a decision on a path of its own for each side: decide(true) for a
// buy, decide(false) for a sell. The decision reads the type through the
// rules it applies (the direction, the exit price, StopImproves) as often as
// they need it; on each path here the answer is known, so the compiler drops
// all those tests. What the decision does is the same on both paths.
template <typename Decide>
[[gnu::always_inline]] constexpr void OnEachSide(const double* orderSnapshot, Decide decide) {
  if (IsBuy(orderSnapshot)) {
    decide(true);
  } else {
    decide(false);
  }
}

}  // namespace tarnvex
