// How numbers are written for people and for scripts, shared by the
// report, the sweep table and the chart.
#pragma once

#include <cstddef>
#include <string>

namespace tarnvex::replay {

// Decimals to print prices with: those of PointSize, plus one for the
// half points of a trailing stop.
int PriceDecimals(double pointSize);
// A price with that many decimals; "none" for a level within Epsilon of 0.
std::string Price(double price, int decimals);
// The shortest text that reads back as the same double.
std::string Exact(double value);
// Points to a tenth with their sign; a loss that rounds away shows as +0.0.
std::string Points(double points);
// Text padded with blanks to a column's width.
std::string Pad(std::string text, std::size_t width);

}  // namespace tarnvex::replay
