#include "util/json.h"

#include <cmath>

#include "util/numbers.h"
#include "util/time_format.h"
#include "util/utf8.h"

namespace tarnvex::replay {
namespace {

void AppendUnicodeEscape(std::string& out, char32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  // Shifts of 12, 8, 4 and 0 give four digits, enough for the codes JsonString sends here. The
  // exit sits inside the loop because an unsigned shift never drops below 0.
  for (unsigned shift = 12;; shift -= 4) {
    out += kHex[(code >> shift) & 0xFU];
    if (shift == 0) {
      break;
    }
  }
}

}  // namespace

std::string JsonString(std::string_view text, JsonFor use) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  const bool script = use == JsonFor::Script;
  for (std::size_t i = 0; i < text.size();) {
    // Moves i past the bytes it read, which is why the loop has no increment.
    const char32_t code = NextCodePoint(text, i);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || (script && (code == '<' || code == '>' || code == '&' ||
                                          code == 0x2028 || code == 0x2029))) {
      AppendUnicodeEscape(out, code);
    } else {
      AppendUtf8(out, code);
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) { return std::isfinite(value) ? Exact(value) : "null"; }

std::string JsonFigure(const std::optional<double>& figure) {
  // NaN is caught first, so what remains is finite or infinite.
  if (!figure || std::isnan(*figure)) {
    return "null";
  }
  return std::isinf(*figure) ? "\"" + Exact(*figure) + "\"" : Exact(*figure);
}

std::string JsonTime(const std::optional<double>& time) {
  return time ? "\"" + FormatIsoTime(*time) + "\"" : "null";
}

std::string JsonFigure(FigureUnit unit, const std::optional<double>& value) {
  if (unit == FigureUnit::Time) {
    return JsonTime(value);
  }
  if (unit == FigureUnit::Count && value) {
    return std::to_string(static_cast<std::uint64_t>(*value));
  }
  return JsonFigure(value);
}

}  // namespace tarnvex::replay
