// The PointSize the prices suggest, and whether the settings' one fits.
#pragma once

#include <string>

#include "input/layout/price_layout.h"

namespace tarnvex::replay {

// The most decimals a point has (a satoshi's eight); prices written with
// more carry float noise (186.1898956298828), not a finer point.
inline constexpr int kMostPointDecimals = 8;

// Whether the suggestion comes from the smallest step between the prices
// rather than from their decimals: they are written with too many.
bool PointSizeFromStep(const PriceLayout& layout);
// The PointSize the prices suggest: 0.00001 for five decimals; for more
// than kMostPointDecimals the power of ten at or just below the smallest
// step between them; 0 when there is none to suggest.
double SuggestedPointSize(const PriceLayout& layout);
// What the suggestion rests on: "the prices are written with 5 decimals",
// "the prices of the first rows move in steps of 0.01 or more (...)".
std::string PointSizeEvidence(const PriceLayout& layout);
// A warning when pointSize and the suggestion disagree by a factor of ten
// or more; empty when they fit.
std::string PointSizeWarning(const std::string& name, const PriceLayout& layout, double pointSize);

}  // namespace tarnvex::replay
