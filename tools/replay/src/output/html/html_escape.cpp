#include "output/html/html_escape.h"

#include "util/utf8.h"

namespace tarnvex::replay {

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t code = NextCodePoint(text, i);
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case 0:
        AppendUtf8(out, kReplacementCharacter);
        break;
      // Harmless in text, but kept out of the page as they are in its data.
      case 0x2028:
        out += "&#x2028;";
        break;
      case 0x2029:
        out += "&#x2029;";
        break;
      default:
        AppendUtf8(out, code);
    }
  }
  return out;
}

}  // namespace tarnvex::replay
