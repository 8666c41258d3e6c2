/*
 * Rewrites the text as plain digits with a point, checking sign, grouping and decimal mark on the
 * way, then has fast_float convert that copy, which must be used up to its end.
 */
#include "input/number_text.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <string>

namespace tarnvex::replay {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReadStyledNumber(std::string_view text, NumberStyle style, double& value) {
  std::string plain;
  plain.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    plain += text[i++];
  }
  // The whole part: digits alone, or groups of three after a first of one
  // to three.
  const std::size_t start = i;
  std::size_t group = 0;
  bool grouped = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      plain += text[i];
      ++group;
    } else if (style.thousands != 0 && text[i] == style.thousands) {
      // A separator needs one to three digits before it, and exactly three once grouped: 1,234.56
      // passes with 1, while 1234,567 is refused here at a group of 4.
      if (group == 0 || group > 3 || (grouped && group != 3)) {
        return false;
      }
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  // No separator closes the last group, so 12,34 is refused here, as are .5 and an empty text.
  if (i == start || group == 0 || (grouped && group != 3)) {
    return false;
  }
  if (i < text.size() && text[i] == style.decimal) {
    plain += '.';
    const std::size_t digits = ++i;
    while (i < text.size() && IsDigit(text[i])) {
      plain += text[i++];
    }
    if (i == digits) {
      return false;
    }
  }
  if (i != text.size()) {
    return false;
  }
  const char* end = plain.data() + plain.size();
  const auto result = fast_float::from_chars(plain.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

}  // namespace tarnvex::replay
