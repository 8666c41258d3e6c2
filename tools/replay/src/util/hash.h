// FNV-1a over 64 bits: the same hash on every machine, of pieces of text
// each ended by its length, so that ("ab", "c") and ("a", "bc") differ.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnvex::replay {

class Hash {
 public:
  Hash& Add(std::string_view text) {
    for (const char c : text) {
      state_ = (state_ ^ static_cast<unsigned char>(c)) * 1099511628211U;
    }
    // The length ends each piece, so that ("ab", "c") and ("a", "bc") differ.
    const std::string length = ";" + std::to_string(text.size()) + ";";
    for (const char c : length) {
      state_ = (state_ ^ static_cast<unsigned char>(c)) * 1099511628211U;
    }
    return *this;
  }
  [[nodiscard]] std::string Hex() const {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state_));
    return text;
  }

 private:
  std::uint64_t state_ = 14695981039346656037U;
};

}  // namespace tarnvex::replay
