/*
 * Formats numbers as text, each function on its own and without shared state. Figures for people
 * are rounded to fixed decimals, while Exact keeps the full value for output that is read back.
 */
#include "util/numbers.h"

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
  // Negative zero equals 0 too, so this replaces it with a positive one; otherwise -0.04 would
  // print as -0.0.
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
  // Counts the tenfold steps until the size is whole: 0.25 goes to 2.5 and 25, two steps, and the
  // answer is 3. The tolerance absorbs rounding in the products, and the cap of 10 ends the loop
  // for sizes that never become whole.
  while (decimals < 10 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::fabs(scaled)) {
    scaled *= 10;
    ++decimals;
  }
  return decimals + 1;
}

std::string Exact(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the string is built from both ends.
  return {text, result.ptr};
}

std::string MoneyText(double money, const std::string& currency) {
  // Rounded to the cent, and a loss that rounds away shows as +0.00.
  double shown = std::round(money * 100) / 100;
  if (shown == 0) {
    shown = 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f", shown);
  return currency.empty() ? std::string(text) : text + (" " + currency);
}

std::string MoneySize(double money, const std::string& currency) {
  // The + in MoneyText's format puts a sign in front of every amount, so exactly one character is
  // dropped.
  return MoneyText(money, currency).substr(1);
}

std::string Percent(const std::optional<double>& share) {
  if (!share) {
    return "none";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%%", *share * 100);
  return text;
}

std::string Ratio(const std::optional<double>& ratio) {
  if (!ratio) {
    return "none";
  }
  if (std::isinf(*ratio)) {
    return *ratio > 0 ? "infinite" : "-infinite";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", *ratio);
  return text;
}

std::string CsvFigure(const std::optional<double>& figure) {
  return figure ? Exact(*figure) : std::string();
}

std::string PlainNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12f", value);
  std::string plain(text);
  // Stops at the point, so zeros of the whole part survive: 10.000000000000 shrinks to "10." and
  // then to "10".
  while (plain.size() > 1 && plain.back() == '0') {
    plain.pop_back();
  }
  if (plain.back() == '.') {
    plain.pop_back();
  }
  return plain;
}

std::string DecimalsText(int decimals) {
  return std::to_string(decimals) + (decimals == 1 ? " decimal" : " decimals");
}

}  // namespace tarnvex::replay
