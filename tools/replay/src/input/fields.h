// The fields of a line of CSV.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::replay {

// The fields of one line, split at the separator (a comma unless told),
// with surrounding blanks and double quotes taken off, at most `limit` of
// them. Offsets are 0-based bytes into the line.
struct Field {
  std::string_view text;
  std::size_t offset;
};
void SplitFields(std::string_view line, std::vector<Field>& fields,
                 std::size_t limit = std::numeric_limits<std::size_t>::max(), char separator = ',');
// SplitFields for one separator (, ; tab or |), picked once per file.
using FieldSplitter = void (*)(std::string_view line, std::vector<Field>& fields,
                               std::size_t limit);
FieldSplitter SplitterFor(char separator);
// The same for a file whose fields in double quotes may hold the separator
// ("2,659.60" in a file of commas): such a field runs to its closing quote.
FieldSplitter QuotedSplitterFor(char separator);
void SplitQuotedFields(std::string_view line, std::vector<Field>& fields,
                       std::size_t limit = std::numeric_limits<std::size_t>::max(),
                       char separator = ',');

// A field cut in two at a comma inside its double quotes.
std::string QuotedFieldMessage(std::string_view piece);

}  // namespace tarnvex::replay
