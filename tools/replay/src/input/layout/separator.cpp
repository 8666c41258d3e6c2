// The separator: the one of , ; tab | that splits line 1 into the same
// number of fields as every other line of the sample. A comma inside the
// fields of another separator is a decimal comma, so that one wins. When
// none does, fields in double quotes may hold the separator ("2,659.60"),
// or lines above the table may be titles (a web address, a disclaimer):
// lines of fewer fields than the rest, none of them a row of prices.
#include <algorithm>
#include <limits>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"

namespace tarnvex::replay {
namespace {

constexpr char kCandidates[] = {',', ';', '\t', '|'};
// Title and report lines above a header, at most.
constexpr std::size_t kMostTitles = 40;

// A title that starts with digits (a stock code and its name), not a
// time: a word in its first field.
bool TitleWithDigits(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'T' && c != 'Z';
  });
}

struct Choice {
  char separator = 0;
  bool consistent = false;
};

// The fields of line under separator.
std::size_t CountFields(std::string_view line, char separator, bool quoted,
                        std::vector<Field>& fields) {
  if (quoted) {
    SplitQuotedFields(line, fields, std::numeric_limits<std::size_t>::max(), separator);
  } else {
    SplitFields(line, fields, std::numeric_limits<std::size_t>::max(), separator);
  }
  return fields.size();
}

// The separator that splits lines [top, ...) alike, as ever: the first of
// two fields or more, the first consistent one over it, and any consistent
// one over a comma.
Choice Choose(const std::vector<SampleLine>& lines, std::size_t top, bool quoted) {
  std::vector<Field> fields;
  Choice chosen;
  for (const char separator : kCandidates) {
    const std::size_t count = CountFields(lines[top].text, separator, quoted, fields);
    if (count < 2) {
      continue;
    }
    bool consistent = true;
    for (std::size_t i = top + 1; i < lines.size() && i <= top + kSampleRows && consistent; ++i) {
      if (lines[i].text.empty()) {
        continue;
      }
      consistent = CountFields(lines[i].text, separator, quoted, fields) == count;
    }
    if (chosen.separator == 0 || (consistent && !chosen.consistent) ||
        (consistent && chosen.consistent && chosen.separator == ',')) {
      chosen = Choice{separator, consistent};
    }
  }
  return chosen;
}

// Whether the lines above top are titles under separator: each of other
// than as many fields as line top (one of as many could be the header),
// none of them a row of prices or a header that names a column the tool
// knows.
bool TitlesAbove(const LayoutSample& sample, std::size_t top, char separator, bool quoted) {
  std::vector<Field> fields;
  const std::size_t count = CountFields(sample.lines[top].text, separator, quoted, fields);
  for (std::size_t i = 0; i < top; ++i) {
    const std::string_view text = sample.lines[i].text;
    if (text.empty()) {
      continue;
    }
    if (CountFields(text, separator, quoted, fields) == count ||
        (LooksLikeData(fields.front().text, sample.options.timeFormat) &&
         !TitleWithDigits(fields.front().text))) {
      return false;
    }
    for (const Field& field : fields) {
      bool first = false;
      if (HeaderRole(field.text, first) != ColumnRole::Ignored) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void ChooseSeparator(LayoutSample& sample, PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  if (lines.empty()) {
    return;
  }
  Choice chosen = Choose(lines, 0, false);
  if (!chosen.consistent) {
    bool quotes = false;
    for (std::size_t i = 0; i < lines.size() && i <= kSampleRows && !quotes; ++i) {
      quotes = lines[i].text.find('"') != std::string_view::npos;
    }
    for (std::size_t top = 0; top <= kMostTitles && top + 1 < lines.size(); ++top) {
      for (const bool quoted : {false, true}) {
        if ((top == 0 && !quoted) || (quoted && !quotes)) {
          continue;
        }
        const Choice choice = Choose(lines, top, quoted);
        if (choice.consistent && TitlesAbove(sample, top, choice.separator, quoted)) {
          layout.separator = choice.separator;
          layout.quoted = quoted;
          sample.top = top;
          for (std::size_t i = 0; i < top; ++i) {
            if (!lines[i].text.empty()) {
              layout.skipped.push_back(
                  SkippedLine{lines[i].number, std::string(lines[i].text), "not a header"});
            }
          }
          return;
        }
      }
    }
  }
  layout.separator = chosen.separator == 0 ? ',' : chosen.separator;
}

}  // namespace tarnvex::replay
