// OrderType truncated toward zero to an int32, with a defined answer for
// every double.
#include "order/type_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "order/order_direction.h"

namespace {

using namespace tarnvex;

// One table of doubles and expected codes drives both tests. The first checks the truncation by
// itself; the second puts the same double into an order and checks that direction and price follow
// the truncated code, not the raw value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Row {
  double type;
  std::int32_t code;
};

// The edges sit in the fraction: 2147483647.9 still truncates to kMax, while 2147483648.0 is out
// of range and gives kMin. NaN and the infinities give kMin too, so that code does not prove the
// input was -2147483648.
const Row kRows[] = {
    {0.0, 0},
    {-0.0, 0},
    {0.5, 0},
    {-0.5, 0},
    {0.99, 0},
    {-0.99, 0},
    {1.0, 1},
    {1.9, 1},
    {2.0, 2},
    {-1.0, -1},
    {-1.5, -1},
    {2147483647.0, kMax},
    {2147483647.9, kMax},
    {-2147483648.0, kMin},
    {-2147483648.9, kMin},
    {2147483648.0, kMin},
    {-2147483649.0, kMin},
    {1e300, kMin},
    {-1e300, kMin},
    {kInf, kMin},
    {-kInf, kMin},
    {kNaN, kMin},
    {-kNaN, kMin},
    {std::numeric_limits<double>::denorm_min(), 0},
};

TEST(TypeCode, TruncatesTowardZeroWithDefinedOutOfRange) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(TruncateToInt32(row.type), row.code);
  }
}

TEST(TypeCode, OnlyZeroIsABuy) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.type);
    double order[OrderSnapshotLength] = {};
    order[OrderType] = row.type;
    order[Bid] = 1.25;
    order[Ask] = 1.5;
    // 0.99 truncates to 0 and counts as a buy priced at Bid, 1.25; NaN becomes kMin, which is not
    // 0, so it is a sell priced at Ask, 1.5.
    EXPECT_EQ(OrderDirection(order), row.code == 0 ? 1.0 : -1.0);
    EXPECT_EQ(tarnvex::OrderPrice(order), row.code == 0 ? 1.25 : 1.5);
  }
}

}  // namespace
