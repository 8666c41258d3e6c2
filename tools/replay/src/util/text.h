// Text helpers of the engine: the quoting of echoed input (public, in
// tarnvex/replay/quoting.h) and the matching of names.
#pragma once

#include <tarnvex/replay/quoting.h>

#include <string>
#include <string_view>

namespace tarnvex::replay {

// The text with A to Z in lower case (names in files are matched so, in
// any locale).
std::string LowerAscii(std::string_view text);

}  // namespace tarnvex::replay
