/* Links the embedded library and calls it once. */
#include "tarnvex.h"

int main(void) {
  double order[TarnvexOrderSnapshotLength] = {0};
  order[TarnvexBid] = 1.25;
  return OrderPrice(order) == 1.25 ? 0 : 1;
}
