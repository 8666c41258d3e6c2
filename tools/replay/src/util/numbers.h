// How numbers are written for people and for scripts, shared by the
// report, the sweep table and the chart.
#pragma once

#include <cstddef>
#include <optional>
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
// Money to the cent with its sign and the currency, "+390.00 EUR".
std::string MoneyText(double money, const std::string& currency);
// The same without the sign, for a size such as a drawdown.
std::string MoneySize(double money, const std::string& currency);
// A share as a percentage to a tenth, "62.5%"; "none" when unset.
std::string Percent(const std::optional<double>& share);
// A ratio to two decimals, "infinite" or "none".
std::string Ratio(const std::optional<double>& ratio);
// A figure for CSV: the shortest exact text, "inf" for an infinity, empty
// when unset.
std::string CsvFigure(const std::optional<double>& figure);

// 0.00001 rather than 1e-05; "5 decimals".
std::string PlainNumber(double value);
std::string DecimalsText(int decimals);

}  // namespace tarnvex::replay
