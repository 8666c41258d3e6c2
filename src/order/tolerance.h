// The tolerant comparisons behind every decision of the library.
//
// Each one forms the difference first and compares it with the one absolute
// Epsilon, never scaled by the point size. A difference of exactly Epsilon
// counts as apart, and every comparison with a NaN is false, so a test and
// its negation can both fail.
#pragma once

#include "tarnvex.h"

namespace tarnvex {

constexpr double kEpsilon = Epsilon;

constexpr bool IsNearZero(double x) { return -kEpsilon < x && x < kEpsilon; }

constexpr bool IsLessOrEqual(double a, double b) { return a - b < kEpsilon; }

constexpr bool IsGreaterOrEqual(double a, double b) { return a - b > -kEpsilon; }

constexpr bool IsAbove(double a, double b) { return a - b >= kEpsilon; }

constexpr bool IsBelow(double a, double b) { return a - b <= -kEpsilon; }

}  // namespace tarnvex
