#include "order/order_direction.h"
#include "tarnvex.h"

double TARNVEX_CALL OrderPrice(const double* orderSnapshot) {
  return tarnvex::OrderPriceBySlot(orderSnapshot);
}
