// tarnvex-replay inspect FILE [options]: what the tool makes of a price
// file before anything is replayed: the separator, the header, what each
// column is taken as, the layout and zone of the times, the first and last
// time, the rows, gaps longer than a day, the median spread and the
// PointSize the prices' decimals suggest. A wrong guess shows here.
#pragma once

#include <ostream>
#include <string>

#include "input/layout/price_layout.h"

namespace tarnvex::replay {

struct InspectRequest {
  std::string path;  // "-": standard input
  std::string name;  // as messages name it
  PriceFormatOptions format;
  double pointSize = 0;  // the settings' PointSize; 0 when none was given
  unsigned jobs = 0;
};

// Prints what was found to out. Answers 0, or 1 when the file cannot be
// replayed as it is (the refusal is printed last, with its place).
int Inspect(const InspectRequest& request, std::ostream& out);

}  // namespace tarnvex::replay
