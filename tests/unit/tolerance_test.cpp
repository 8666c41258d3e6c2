// The five tolerant comparisons at the edges that decide: exactly Epsilon
// apart, half and one and a half Epsilon, and NaN on either side.
#include "order/tolerance.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tarnvex;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row {
  const char* name;
  double a;
  double b;
  bool lessOrEqual;
  bool greaterOrEqual;
  bool above;
  bool below;
};

// Each difference is exact in doubles, so the row tests the rule, not the
// rounding of a subtraction.
const Row kRows[] = {
    {"equal", 1.0, 1.0, true, true, false, false},
    {"a exactly Epsilon above b", 1e-8, 0.0, false, true, true, false},
    {"a exactly Epsilon below b", 0.0, 1e-8, true, false, false, true},
    {"half Epsilon above", 0.5e-8, 0.0, true, true, false, false},
    {"half Epsilon below", 0.0, 0.5e-8, true, true, false, false},
    {"one and a half Epsilon above", 1.5e-8, 0.0, false, true, true, false},
    {"one and a half Epsilon below", 0.0, 1.5e-8, true, false, false, true},
    {"far above", 5.0, 2.0, false, true, true, false},
    {"far below", -5.0, 2.0, true, false, false, true},
    {"NaN left", kNaN, 0.0, false, false, false, false},
    {"NaN right", 0.0, kNaN, false, false, false, false},
    {"NaN both", kNaN, kNaN, false, false, false, false},
    {"inf minus inf is NaN", kInf, kInf, false, false, false, false},
    {"inf above a number", kInf, 1.0, false, true, true, false},
    {"-inf below a number", -kInf, 1.0, true, false, false, true},
};

TEST(TolerantComparisons, Table) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsLessOrEqual(row.a, row.b), row.lessOrEqual);
    EXPECT_EQ(IsGreaterOrEqual(row.a, row.b), row.greaterOrEqual);
    EXPECT_EQ(IsAbove(row.a, row.b), row.above);
    EXPECT_EQ(IsBelow(row.a, row.b), row.below);
  }
}

TEST(TolerantComparisons, NearZeroIsStrict) {
  EXPECT_FALSE(IsNearZero(1e-8));
  EXPECT_FALSE(IsNearZero(-1e-8));
  EXPECT_TRUE(IsNearZero(9.9e-9));
  EXPECT_TRUE(IsNearZero(-9.9e-9));
  EXPECT_TRUE(IsNearZero(0.0));
  EXPECT_TRUE(IsNearZero(-0.0));
  EXPECT_FALSE(IsNearZero(kNaN));
  EXPECT_FALSE(IsNearZero(kInf));
}

}  // namespace
