// UTF-8 read code point by code point, with every byte that does not begin
// a well-formed sequence taken as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnvex::replay {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at byte i, moving i past it; a byte that does not begin a
// well-formed sequence gives U+FFFD and is skipped alone.
char32_t NextCodePoint(std::string_view text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t code);
// The bytes of text in a legacy code page (an iconv name: "GBK",
// "CP1251", "ISO-8859-1") as UTF-8; false when they are not text of it.
bool FromCodePage(const char* page, std::string_view text, std::string& out);

}  // namespace tarnvex::replay
