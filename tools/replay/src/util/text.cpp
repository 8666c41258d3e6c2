/*
 * Makes arbitrary bytes printable for messages and folds ASCII letters to lower case. Both quoting
 * functions run the same loop, which measures the UTF-8 sequence at each position, then copies it
 * whole or escapes a single byte. They differ only in the length limit and the surrounding quotes.
 */
#include "util/text.h"

#include <cstdio>

namespace tarnvex::replay {
namespace {

// The length of the UTF-8 sequence that starts text, or 0 when it is not a
// valid one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned first = byte(0);
  if (first < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  // Only the second byte's range depends on the lead. After E0 it starts at A0, so the overlong E0
  // 80 80 gives 0; after ED it ends at 9F, which shuts out the surrogates.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    low = first == 0xE0 ? 0xA0 : 0x80;
    high = first == 0xED ? 0x9F : 0xBF;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    low = first == 0xF0 ? 0x90 : 0x80;
    high = first == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

std::string Escape(std::string_view text, std::size_t most) {
  std::string out;
  std::size_t shown = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested before the next character is read, so text of exactly 'most' characters gets no
    // ellipsis. An escape counts as one character.
    if (shown == most) {
      out += "...";
      return out;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = SequenceLength(text.substr(i));
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(i, length));
      i += length;
      ++shown;
      continue;
    }
    // An invalid lead is passed alone and the next byte tried afresh: E2 41 comes out as \xE2A.
    ++i;
    ++shown;
  }
  return out;
}

}  // namespace

std::string QuoteInput(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += Escape(text, kQuotedLength);
  quoted += '\'';
  return quoted;
}

std::string QuoteName(std::string_view name) { return Escape(name, std::string_view::npos); }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace tarnvex::replay
