/*
 * Exports the exit price: Bid for a buy, otherwise Ask.
 */
#include "order/order.h"
#include "tarnvex.h"

double TARNVEX_CALL OrderPrice(const double* orderSnapshot) {
  return tarnvex::OrderPrice(tarnvex::Order(orderSnapshot));
}
