#include "order/order.h"
#include "order/settings.h"
#include "tarnvex.h"

// No tolerance and no rounding: the host gets the profit as IEEE arithmetic
// gives it, an infinity for a PointSize of 0 included.
double TARNVEX_CALL CalcProfit(const double* tradeParams, const double* orderSnapshot) {
  using namespace tarnvex;
  const Order order(orderSnapshot);
  const Settings settings(tradeParams);
  // The side is told once: GCC does not reuse a conversion across branches.
  return OnItsSide(order, [&](const Order& sided, auto /*side*/) {
    const double move = OrderPrice(sided) - sided.OpenPrice();
    return move * OrderDirection(sided) / settings.PointSize();
  });
}
