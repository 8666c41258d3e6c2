// The rungs of the Fibonacci ladder, in points from the open price.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnvex {

// The last rung only bounds the ladder: a lockable profit that reaches 987
// gets no stop at all.
inline constexpr std::array<std::int32_t, 13> FibonacciLevels = {3,  5,   8,   13,  21,  34, 55,
                                                                 89, 144, 233, 377, 610, 987};

// The rungs converted exactly to doubles, once, so that a rung looked up at
// run time is one load.
inline constexpr std::array<double, FibonacciLevels.size()> kRungs = [] {
  std::array<double, FibonacciLevels.size()> rungs{};
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    rungs[i] = static_cast<double>(FibonacciLevels[i]);
  }
  return rungs;
}();

// The rung at an index, as a double.
constexpr double Rung(std::size_t index) { return kRungs[index]; }

// For each whole number of points n from 0 up to the last rung, the index
// of the first rung above n: the ladder finds a profit's rung by one look
// here instead of a search.
inline constexpr std::array<std::uint8_t, 987> kFirstRungPast = [] {
  std::array<std::uint8_t, 987> first{};
  std::size_t index = 0;
  for (std::size_t n = 0; n < first.size(); ++n) {
    while (static_cast<std::size_t>(FibonacciLevels[index]) <= n) {
      ++index;
    }
    first[n] = static_cast<std::uint8_t>(index);
  }
  return first;
}();

// The first rung: the ladder's entry threshold, and one of the rung
// thresholds of SafeMode's stall exit.
inline constexpr double kFirstRung = Rung(0);

}  // namespace tarnvex
