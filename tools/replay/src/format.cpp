/*
 * Turns doubles into short text, through snprintf where the decimals are fixed and std::to_chars
 * where the value must survive a round trip.
 */
#include "format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tarnvex.h"

namespace tarnvex::replay {

std::string Price(double price, int decimals) {
  if (!(price > -Epsilon && price < Epsilon) || !std::isfinite(price)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, price);
    return text;
  }
  return "none";
}

std::string Points(double points) {
  // Rounded to a tenth, and a loss that rounds away shows as +0.0.
  double shown = std::round(points * 10) / 10;
  // Negative zero equals 0 too: -0.04 rounds to -0.0, and storing a plain 0 drops the sign that
  // %+.1f would print.
  if (shown == 0) {
    shown = 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f", shown);
  return text;
}

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.append(width - text.size(), ' ');
  }
  return text;
}

int PriceDecimals(double pointSize) {
  int decimals = 0;
  double scaled = pointSize;
  // 0.25 goes to 2.5, then 25: two steps, so 3 is returned. The tolerance is relative because
  // multiplying by 10 can leave rounding error; the cap ends the loop for sizes that never come
  // out whole.
  while (decimals < 10 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::fabs(scaled)) {
    scaled *= 10;
    ++decimals;
  }
  return decimals + 1;
}

std::string Exact(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

}  // namespace tarnvex::replay
