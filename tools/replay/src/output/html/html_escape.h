// Text made safe for a page (the HTML report) or a drawing (the SVG chart).
#pragma once

#include <string>

namespace tarnvex::replay {

// &, <, >, quotes and apostrophes as entities, U+2028 and U+2029 (which
// once ended a line of script) as character references, NUL and bytes
// that are not UTF-8 as U+FFFD.
std::string HtmlEscape(const std::string& text);

}  // namespace tarnvex::replay
