/*
 * Exports the profit-lock rule to hosts as 1 or 0.
 */
#include "order/is_safe.h"

#include "order/order.h"
#include "tarnvex.h"

int32_t TARNVEX_CALL IsSafe(const double* orderSnapshot) {
  return tarnvex::IsSafe(tarnvex::Order(orderSnapshot));
}
