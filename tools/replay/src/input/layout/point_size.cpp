#include "input/layout/point_size.h"

#include <cmath>

#include "util/numbers.h"

namespace tarnvex::replay {

double SuggestedPointSize(const PriceLayout& layout) {
  if (layout.decimals < 0) {
    return 0;
  }
  return std::pow(10.0, -layout.decimals);
}

std::string PointSizeWarning(const std::string& name, const PriceLayout& layout, double pointSize) {
  const double suggested = SuggestedPointSize(layout);
  if (!(suggested > 0) || !(pointSize > 0)) {
    return {};
  }
  const double ratio = pointSize / suggested;
  if (ratio < 9.999 && ratio > 0.10001) {
    return {};
  }
  const std::string text = PlainNumber(suggested);
  return "warning: PointSize " + PlainNumber(pointSize) + " does not fit the prices of " + name +
         ": they are written with " + DecimalsText(layout.decimals) +
         ", which suggests a PointSize of " + text +
         " (stops and targets lie PointSize x points from the price); pass --PointSize " + text +
         " if that is the instrument's point";
}

}  // namespace tarnvex::replay
