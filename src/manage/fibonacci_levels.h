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
// run time is one load; and for each whole number of points n from 0 up to
// the last rung, the index of the first rung above n, so that the ladder
// finds a profit's rung by one look instead of a search. One object holds
// both, so that one address reaches them.
struct RungTables {
  std::array<double, FibonacciLevels.size()> rungs;
  std::array<std::uint8_t, 987> firstPast;
};

inline constexpr RungTables kRungTables = [] {
  RungTables tables{};
  for (std::size_t i = 0; i < tables.rungs.size(); ++i) {
    tables.rungs[i] = static_cast<double>(FibonacciLevels[i]);
  }
  std::size_t index = 0;
  for (std::size_t n = 0; n < tables.firstPast.size(); ++n) {
    while (static_cast<std::size_t>(FibonacciLevels[index]) <= n) {
      ++index;
    }
    tables.firstPast[n] = static_cast<std::uint8_t>(index);
  }
  return tables;
}();

// The rung at an index, as a double.
constexpr double Rung(std::size_t index) { return kRungTables.rungs[index]; }

// The index of the first rung above a whole number of points.
constexpr std::size_t FirstRungPast(std::size_t points) { return kRungTables.firstPast[points]; }

// The first rung: the ladder's entry threshold, and one of the rung
// thresholds of SafeMode's stall exit.
inline constexpr double kFirstRung = Rung(0);

}  // namespace tarnvex
