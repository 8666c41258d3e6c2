#include "order/order_direction.h"
#include "tarnvex.h"

// No tolerance and no rounding: the host gets the profit as IEEE arithmetic
// gives it, an infinity for a PointSize of 0 included.
double TARNVEX_CALL CalcProfit(const double* tradeParams, const double* orderSnapshot) {
  const double move = tarnvex::OrderPrice(orderSnapshot) - orderSnapshot[OpenPrice];
  return move * tarnvex::OrderDirection(orderSnapshot) / tradeParams[PointSize];
}
