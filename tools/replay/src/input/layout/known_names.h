// The names of columns the tool knows: those a header has always been read
// by, the other names files give the same columns, and the columns it
// knows and leaves aside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/fields.h"
#include "input/layout/price_layout.h"

namespace tarnvex::replay {

// The names --columns takes, for the messages.
extern const char* const kColumnNames;

// Lower case, letters and digits only: "Bid(Open)" and "bid_open" are
// "bidopen", "Gmt time" is "gmttime".
std::string Plain(std::string_view text);
// A --columns name, or a usage error that lists the known ones.
ColumnRole GivenRole(const std::string& name);
// A name without the punctuation around it: "<OPEN>" is "OPEN", "Vol." is
// "Vol".
std::string_view TrimPunctuation(std::string_view text);
// A header's name: its role, and whether it is one of the first names
// (punctuation around it aside).
ColumnRole HeaderRole(std::string_view text, bool& first);
// The names of a header that is not UTF-8, from the legacy code page
// (GBK, Windows-1251, Latin-1) in which they name a time and prices, or
// else the one in which they all read as its text; none when no code
// page leaves no doubt.
struct LegacyHeader {
  std::vector<std::string> names;
  const char* codePage = nullptr;  // "GBK", "Windows-1251", "Latin-1"
};
LegacyHeader DecodeLegacyNames(const std::vector<Field>& fields);
// The --columns a row of prices suggests, by the number of its fields.
std::string Suggestion(const std::vector<Field>& fields);

}  // namespace tarnvex::replay
