#include "input/layout/point_size.h"

#include <tarnvex/replay/errors.h>

#include <cmath>

#include "util/numbers.h"

namespace tarnvex::replay {
bool PointSizeFromStep(const PriceLayout& layout) { return layout.decimals > kMostPointDecimals; }

double SuggestedPointSize(const PriceLayout& layout) {
  if (layout.decimals < 0) {
    return 0;
  }
  if (!PointSizeFromStep(layout)) {
    return std::pow(10.0, -layout.decimals);
  }
  // Float noise: the step most prices are multiples of, else the finest
  // point there is.
  return layout.smallestStep > 0 ? layout.smallestStep : std::pow(10.0, -kMostPointDecimals);
}

std::string PointSizeEvidence(const PriceLayout& layout) {
  if (!PointSizeFromStep(layout)) {
    return "the prices are written with " + DecimalsText(layout.decimals);
  }
  return "the prices of the first rows move in steps of " +
         PlainNumber(SuggestedPointSize(layout)) + " or more (they are written with " +
         DecimalsText(layout.decimals) + ", more than a point has)";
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
  const std::string evidence = PointSizeFromStep(layout)
                                   ? "they move in steps of " + text +
                                         " or more (they are written with " +
                                         DecimalsText(layout.decimals) + ")"
                                   : "they are written with " + DecimalsText(layout.decimals);
  return "warning: PointSize " + PlainNumber(pointSize) + " does not fit the prices of " + name +
         ": " + evidence + ", which suggests a PointSize of " + text +
         " (stops and targets lie PointSize x points from the price); pass " +
         MarkOption("PointSize", text) + " if that is the instrument's point";
}

}  // namespace tarnvex::replay
