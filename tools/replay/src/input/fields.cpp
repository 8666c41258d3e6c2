#include "input/fields.h"

#include "util/text.h"

namespace tarnvex::replay {

// A field cut in two at a comma inside its double quotes.
std::string QuotedFieldMessage(std::string_view piece) {
  return "a quoted field holding a comma (" + QuoteInput(piece) +
         "...) cannot be read: fields are separated by commas, and a field may not contain one";
}

namespace {

// One copy per separator, so that each looks for a constant.
template <char kSeparator>
void SplitAt(std::string_view line, std::vector<Field>& fields, std::size_t limit) {
  const char separator = kSeparator;
  fields.clear();
  std::size_t start = 0;
  while (fields.size() < limit) {
    const std::size_t comma = line.find(separator, start);
    const std::size_t stop = comma == std::string_view::npos ? line.size() : comma;
    std::size_t first = start;
    std::size_t last = stop;
    while (first < last && (line[first] == ' ' || line[first] == '\t')) {
      ++first;
    }
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) {
      --last;
    }
    if (last - first >= 2 && line[first] == '"' && line[last - 1] == '"') {
      ++first;
      --last;
    }
    fields.push_back(Field{line.substr(first, last - first), first});
    if (comma == std::string_view::npos) {
      return;
    }
    start = comma + 1;
  }
}

}  // namespace

FieldSplitter SplitterFor(char separator) {
  switch (separator) {
    case ';':
      return &SplitAt<';'>;
    case '\t':
      return &SplitAt<'\t'>;
    case '|':
      return &SplitAt<'|'>;
    default:
      return &SplitAt<','>;
  }
}

void SplitFields(std::string_view line, std::vector<Field>& fields, std::size_t limit,
                 char separator) {
  SplitterFor(separator)(line, fields, limit);
}
}  // namespace tarnvex::replay
