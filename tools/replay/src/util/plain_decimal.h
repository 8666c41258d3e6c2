// The numbers of a price file are nearly all plain decimals (1.08493,
// 16.276): read them here in a few instructions, exactly as the general
// parser would, and leave every other form to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnvex::replay {

// Reads text of the form [-]digits[.digits] with at most 15 digits in all,
// and answers false for anything else (more digits, an exponent, a plus
// sign, blanks, nothing after the point), which the caller then reads as
// before. The value is the digits as an integer divided by a power of ten:
// both are exact in a double (below 2^53 and 10^22), so the one rounded
// division gives the double nearest the decimal, the value any correct
// parser gives, bit for bit.
inline constexpr double kPlainDecimalPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

inline bool ParsePlainDecimal(std::string_view text, double& value) {
  constexpr std::ptrdiff_t kMostDigits = 15;
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  p += negative ? 1 : 0;
  // Past 15 digits the integer may wrap; it is then not used.
  std::uint64_t digits = 0;
  const auto readDigits = [&] {
    const char* const first = p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    return p - first;
  };
  const std::ptrdiff_t whole = readDigits();
  std::ptrdiff_t decimals = 0;
  if (p != end) {
    if (*p != '.') {
      return false;
    }
    ++p;
    decimals = readDigits();
    if (decimals == 0 || p != end) {
      return false;
    }
  }
  if (whole == 0 || whole + decimals > kMostDigits) {
    return false;
  }
  const double magnitude = static_cast<double>(digits) / kPlainDecimalPowers[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace tarnvex::replay
