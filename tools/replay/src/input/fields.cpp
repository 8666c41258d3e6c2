#include "input/fields.h"

#include "util/text.h"

namespace tarnvex::replay {

// A field cut in two at a comma inside its double quotes.
std::string QuotedFieldMessage(std::string_view piece) {
  return "a quoted field holding a comma (" + QuoteInput(piece) +
         "...) cannot be read: fields are separated by commas, and a field may not contain one";
}

namespace {

// The end of a field that starts at first: the separator after its
// closing quote when it opens with one, else the next separator.
template <char kSeparator>
std::size_t QuotedFieldEnd(std::string_view line, std::size_t first) {
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t') &&
         line[first] != kSeparator) {
    ++first;
  }
  if (first < line.size() && line[first] == '"') {
    const std::size_t closing = line.find('"', first + 1);
    if (closing != std::string_view::npos) {
      return line.find(kSeparator, closing + 1);
    }
  }
  return line.find(kSeparator, first);
}

// One copy per separator, so that each looks for a constant; a quoted
// field holds the separator only where kQuoted says so.
template <char kSeparator, bool kQuoted>
void SplitAt(std::string_view line, std::vector<Field>& fields, std::size_t limit) {
  fields.clear();
  std::size_t start = 0;
  while (fields.size() < limit) {
    std::size_t comma = 0;
    if constexpr (kQuoted) {
      comma = QuotedFieldEnd<kSeparator>(line, start);
    } else {
      comma = line.find(kSeparator, start);
    }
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

// The splitter for a separator, quoted fields holding it or not.
template <bool kQuoted>
FieldSplitter SplitterOf(char separator) {
  switch (separator) {
    case ';':
      return &SplitAt<';', kQuoted>;
    case '\t':
      return &SplitAt<'\t', kQuoted>;
    case '|':
      return &SplitAt<'|', kQuoted>;
    default:
      return &SplitAt<',', kQuoted>;
  }
}

}  // namespace

FieldSplitter QuotedSplitterFor(char separator) { return SplitterOf<true>(separator); }

void SplitQuotedFields(std::string_view line, std::vector<Field>& fields, std::size_t limit,
                       char separator) {
  QuotedSplitterFor(separator)(line, fields, limit);
}

FieldSplitter SplitterFor(char separator) { return SplitterOf<false>(separator); }

void SplitFields(std::string_view line, std::vector<Field>& fields, std::size_t limit,
                 char separator) {
  SplitterFor(separator)(line, fields, limit);
}

}  // namespace tarnvex::replay
