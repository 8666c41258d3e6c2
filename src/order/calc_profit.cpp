#include "order/order.h"
#include "order/settings.h"
#include "tarnvex.h"

// No tolerance and no rounding: the host gets the profit as IEEE arithmetic
// gives it, an infinity for a PointSize of 0 included.
double TARNVEX_CALL CalcProfit(const double* tradeParams, const double* orderSnapshot) {
  using namespace tarnvex;
  const Order order(orderSnapshot);
  const Settings settings(tradeParams);
  const double move = OrderPrice(order) - order.OpenPrice();
  return move * OrderDirection(order) / settings.PointSize();
}
