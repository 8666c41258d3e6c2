// The page of the HTML report, built into the tool: its markup, style and
// script and the charting library, all inline. Generated at build time from
// tools/replay/report/.
#pragma once

#include <string_view>

namespace tarnvex::replay {

// The whole page, with the markers {{title}} and {{data}} to fill.
std::string_view ReportPage();
// Whether the charting library was there when the tool was built.
bool ReportHasCharts();

}  // namespace tarnvex::replay
