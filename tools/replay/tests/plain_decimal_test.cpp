// The quick reading of plain decimals must give the general parser's
// double bit for bit, or leave the text to it.
#include "util/plain_decimal.h"

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarnvex::replay {
namespace {

// The general parser's double, as its bits; false where it reads no
// number from all of text.
bool General(const std::string& text, std::uint64_t& bits) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  bits = std::bit_cast<std::uint64_t>(value);
  return result.ec == std::errc() && result.ptr == end;
}

struct DecimalCase {
  const char* text;
  bool plain;  // read here, not left to the general parser
};

TEST(PlainDecimal, ReadsPlainDecimalsAsTheGeneralParserAndLeavesTheRest) {
  const std::vector<DecimalCase> cases = {
      {"1.08493", true},
      {"0", true},
      {"-0", true},  // -0.0, as the general parser reads it
      {"-1.5", true},
      {"00.000100", true},
      {"16.276", true},
      {"123456789012345", true},        // 15 digits
      {"1234567890.12345", true},       // 15 digits with a point
      {"0.000000000000001", false},     // 16 digits
      {"1234567890123456", false},      // 16 digits
      {"99999999999999999999", false},  // the integer would wrap
      {"1.", false},
      {".5", false},
      {"1e5", false},
      {"1.5E-3", false},
      {"+1", false},
      {" 1", false},
      {"1 ", false},
      {"1.2.3", false},
      {"-", false},
      {"", false},
      {"--1", false},
      {"1,5", false},
      {"inf", false},
      {"nan", false},
  };
  for (const DecimalCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    double value = 0;
    EXPECT_EQ(ParsePlainDecimal(c.text, value), c.plain);
    std::uint64_t bits = 0;
    if (c.plain) {
      ASSERT_TRUE(General(c.text, bits));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), bits);
    }
  }
}

TEST(PlainDecimal, EveryDecimalOfUpToFifteenDigitsIsTheNearestDouble) {
  // Digits and decimals of every length, values near the halfway points
  // between doubles among them; a fixed seed.
  std::mt19937_64 random(20240307);
  std::size_t read = 0;
  for (int i = 0; i < 200000; ++i) {
    const auto digits = static_cast<std::size_t>(1 + random() % 15);
    const auto decimals = static_cast<std::size_t>(random() % (digits + 1));
    std::string text = random() % 4 == 0 ? "-" : "";
    for (std::size_t d = 0; d < digits; ++d) {
      if (d == digits - decimals && decimals > 0) {
        text += d == 0 ? "0." : ".";
      }
      text += static_cast<char>('0' + random() % 10);
    }
    double value = 0;
    if (!ParsePlainDecimal(text, value)) {
      continue;  // a leading "0." makes 16 digits: the general parser's
    }
    ++read;
    std::uint64_t bits = 0;
    ASSERT_TRUE(General(text, bits)) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), bits) << text;
  }
  EXPECT_GT(read, 150000u);
}

}  // namespace
}  // namespace tarnvex::replay
