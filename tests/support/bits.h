// Doubles as the bits they are made of, for the programs that compare
// answers bit for bit or build inputs bit by bit.
#pragma once

#include <bit>
#include <cstdint>

namespace tarnvex::support {

constexpr std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

constexpr double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// An answer's bits, every NaN as the one quiet NaN: which NaN an operation
// with NaN operands gives (its sign and payload) depends on the order in
// which the compiler puts the operands, and a host can only tell that it is
// not a number. Every other value, the sign of zero included, keeps its bits.
constexpr std::uint64_t AnswerBits(double x) {
  return x != x ? std::uint64_t{0x7FF8000000000000} : Bits(x);
}

}  // namespace tarnvex::support
