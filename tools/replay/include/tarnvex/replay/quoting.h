// Input echoed in a message, made safe to print: whatever a file or a
// caller holds (control bytes, a NUL, bytes that are not UTF-8, ten
// megabytes in one field) comes back as one short, readable line. The
// engine's messages quote so; a front that echoes input in its own quotes
// it alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnvex::replay {

// Pieces longer than this many characters are cut, with an ellipsis.
inline constexpr std::size_t kQuotedLength = 40;

// 'text' in single quotes: control bytes and invalid UTF-8 escaped as \xNN
// (\n, \r, \t by name), a backslash doubled, cut after kQuotedLength
// characters with "...".
std::string QuoteInput(std::string_view text);
// A file name as given, escaped the same way but neither quoted nor cut.
std::string QuoteName(std::string_view name);

}  // namespace tarnvex::replay
