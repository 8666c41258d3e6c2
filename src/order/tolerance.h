// The tolerant comparisons behind every decision of the library.
//
// Each one forms the difference first and compares it with the one absolute
// Epsilon, never scaled by the point size. A difference of exactly Epsilon
// counts as apart, and every comparison with a NaN is false, so a test and
// its negation can both fail.
#pragma once

#include "tarnvex.h"

namespace tarnvex {

// |x|, by clearing the sign bit. The library only ever compares a
// magnitude, and both zeros, like every NaN, compare alike whatever their
// sign.
constexpr double Magnitude(double x) { return __builtin_fabs(x); }

// -Epsilon < x < Epsilon, in one comparison.
constexpr bool IsNearZero(double x) { return Magnitude(x) < Epsilon; }

constexpr bool IsLessOrEqual(double a, double b) { return a - b < Epsilon; }

constexpr bool IsGreaterOrEqual(double a, double b) { return a - b > -Epsilon; }

constexpr bool IsAbove(double a, double b) { return a - b >= Epsilon; }

constexpr bool IsBelow(double a, double b) { return a - b <= -Epsilon; }

}  // namespace tarnvex
