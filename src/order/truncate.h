// Truncation of a double toward zero to an int32, defined for every input.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tarnvex {

// x truncated toward zero; NaN, the infinities and values whose truncation
// lies outside the int32 range give INT32_MIN, as the processor's own
// conversion does. On x86 that conversion is one instruction, and it is
// what the library uses; elsewhere, and at compile time, the same answer is
// spelt out.
constexpr std::int32_t TruncateToInt32(double x) {
  constexpr double kLowest = -2147483649.0;  // truncates to below INT32_MIN
  constexpr double kPastHighest = 2147483648.0;
#if defined(__SSE2__) || defined(_M_X64)
  if (!std::is_constant_evaluated()) {
    // GCC folds the conversion of a value it knows like a C conversion,
    // whose result for NaN and out-of-range values is undefined, so the
    // instruction is written out, where GCC cannot see through it; it may
    // read x straight from memory.
    std::int32_t whole = 0;
    __asm__("cvttsd2si %1, %0" : "=r"(whole) : "xm"(x));
    return whole;
  }
#endif
  if (!(x > kLowest && x < kPastHighest)) {
    return INT32_MIN;
  }
  return static_cast<std::int32_t>(x);
}

}  // namespace tarnvex
