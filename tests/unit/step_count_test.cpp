// The step count k: floor of profit over step as an int32, defined for
// every quotient.
#include "manage/step_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace tarnvex;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(StepCount, CountsWholeStepsOfTheProfit) {
  struct Row {
    double profit;
    double step;
    std::int32_t steps;
  };
  const Row rows[] = {
      {53, 20, 2},  {40, 20, 2},   {39.999999, 20, 1}, {20, 20, 1},   {0, 20, 0},
      {-1, 20, -1}, {-20, 20, -1}, {-21, 20, -2},      {30, -20, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.profit << " / " << row.step);
    EXPECT_EQ(StepCount(row.profit, row.step), row.steps);
  }
}

// A quotient whose floor has no int32 value saturates at the nearer limit;
// NaN (0 / 0, inf / inf) counts no step at all.
TEST(StepCount, SaturatesOutsideTheInt32Range) {
  struct Row {
    double quotient;
    std::int32_t steps;
  };
  const Row rows[] = {
      {2147483647.0, kMax},
      {2147483647.5, kMax},
      {2147483648.0, kMax},
      {1e300, kMax},
      {kInf, kMax},
      {-2147483648.0, kMin},
      {-2147483647.5, kMin},
      {-2147483648.5, kMin},
      {-1e300, kMin},
      {-kInf, kMin},
      {kNaN, 0},
      {-0.0, 0},
      {-0.5, -1},
      {0.5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quotient);
    EXPECT_EQ(FloorToInt32(row.quotient), row.steps);
  }
}

TEST(StepCount, StepPointsZero) {
  EXPECT_EQ(StepCount(53, 0), kMax);
  EXPECT_EQ(StepCount(-53, 0), kMin);
  EXPECT_EQ(StepCount(0, 0), 0);
  EXPECT_EQ(StepCount(53, -0.0), kMin);
}

TEST(StepCount, AgreesWithFloorInsideTheRange) {
  // Powers of two and their neighbours, halves and near-integers, both signs.
  for (int exponent = -2; exponent <= 31; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    for (double base : {power, -power, power + 0.5, -power - 0.5, power * 1.37, -power * 1.37}) {
      for (double x : {base, std::nextafter(base, -kInf), std::nextafter(base, kInf)}) {
        if (x >= -2147483648.0 && x < 2147483648.0) {
          ASSERT_EQ(FloorToInt32(x), static_cast<std::int32_t>(std::floor(x))) << x;
        }
      }
    }
  }
}

}  // namespace

// The truncation behind the type codes, the step count and the rung lookup:
// INT32_MIN wherever the truncated value has no int32, NaN included, with
// the values known to the compiler (which folds a conversion it can see)
// and at compile time alike.
TEST(Truncation, IsDefinedForEveryDouble) {
  struct Row {
    double value;
    std::int32_t truncated;
  };
  const Row rows[] = {
      {kNaN, kMin},
      {-kNaN, kMin},
      {kInf, kMin},
      {-kInf, kMin},
      {2147483648.0, kMin},
      {-2147483649.0, kMin},
      {1e300, kMin},
      {-1e300, kMin},
      {2147483647.75, kMax},
      {-2147483648.75, kMin},
      {-2147483647.5, -2147483647},
      {1.99, 1},
      {-1.99, -1},
      {-0.5, 0},
      {-0.0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(TruncateToInt32(row.value), row.truncated);
  }
  static_assert(TruncateToInt32(kNaN) == kMin && TruncateToInt32(-1e300) == kMin &&
                TruncateToInt32(2147483647.75) == kMax && TruncateToInt32(-1.99) == -1);
}
