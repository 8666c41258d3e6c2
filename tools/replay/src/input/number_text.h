// Numbers as price files write them beyond the plain 1234.56: with
// thousands separators (1,234.56) or with a decimal comma (1.234,56).
#pragma once

#include <string_view>

namespace tarnvex::replay {

struct NumberStyle {
  char decimal = '.';  // '.' or ','
  char thousands = 0;  // ',' or '.', or 0 for none
};

// The whole of text as a finite number written in style: an optional minus,
// digits (in groups of three between thousands separators, or without
// any), then optionally the decimal mark and digits. False when it is not
// one. The double is that of the same number written plainly.
bool ReadStyledNumber(std::string_view text, NumberStyle style, double& value);

}  // namespace tarnvex::replay
