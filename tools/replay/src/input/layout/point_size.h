// The PointSize the prices suggest, and whether the settings' one fits.
#pragma once

#include <string>

#include "input/layout/price_layout.h"

namespace tarnvex::replay {

// The PointSize the prices' decimals suggest: 0.00001 for five; 0 when no
// prices were seen.
double SuggestedPointSize(const PriceLayout& layout);
// A warning when pointSize and the prices' decimals disagree by a factor of
// ten or more; empty when they fit.
std::string PointSizeWarning(const std::string& name, const PriceLayout& layout, double pointSize);

}  // namespace tarnvex::replay
