// The pieces every page of the report is made of: its head of data (the
// prices, the settings, the money), figures and money as the page reads
// them, and the page itself around the data.
#pragma once

#include <tarnvex/replay/results.h>

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "util/json.h"

namespace tarnvex::replay {

// Text for the page's data: escaped so that nothing ends its script element.
std::string ScriptText(std::string_view text);
// A finite number, or null.
std::string Number(double value);
std::string Count(std::size_t value);
// A figure: a finite number, "inf" or "-inf" (an infinite profit or
// recovery factor), or null (none).
std::string FigureJson(double value);
// Appends "key": to the list's next item, and returns it to append to.
std::string& Key(JsonList& list, const char* key);

// {"mode": ..., "prices", "kind", "pointSize", "priceDecimals", "fileZone",
// "money", "settings", "figures" (the names, labels and formats of the
// summary figures), without the closing brace.
void AppendHead(std::string& out, const RunContext& context, const char* mode);

// A sweep's settings and their values, as the items of a list:
// {"name": ..., "values": [...]} each.
void AppendAxes(std::string& out, std::span<const SweepAxis> axes);

// Points in money as the text summary writes them, to the cent with their
// sign (a size without it), the currency left to the page; null without a
// point value or a value.
std::string MoneyJson(double points, const MoneyUnit& money, bool size = false);

// A summary as an object of its figures by key; with a point value also
// "money", the figures in points in money by key.
std::string SummaryObject(const Summary& summary, const Statistics& statistics = {},
                          const MoneyUnit& money = {});
// A summary as the list of its figures' values, in the order of "figures".
std::string SummaryValues(const Summary& summary, const Statistics& statistics);

// The page with its title (escaped for HTML) and its data.
void WritePage(std::ostream& out, const std::string& title, const std::string& json);

}  // namespace tarnvex::replay
