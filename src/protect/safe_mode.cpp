/*
 * Wraps the host's raw arrays in the rule's types and returns the inline rule's action code as it
 * stands.
 */
#include "protect/safe_mode.h"

#include "order/order.h"
#include "order/settings.h"
#include "tarnvex.h"

int32_t TARNVEX_CALL SafeMode(const int32_t* modeFlags, const double* tradeParams,
                              const double* orderSnapshot, int32_t currentTime) {
  using namespace tarnvex;
  return tarnvex::SafeMode(Modes(modeFlags), Settings(tradeParams), Order(orderSnapshot),
                           currentTime);
}
