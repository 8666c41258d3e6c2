// The names of the columns, from --columns or the header, and what each
// name says its column is. A header may name a column the replay does not
// use twice (several "Plot" columns), never one it reads. A file without
// either is named from its values, or refused (GuessColumns). A time the
// header leaves unnamed (an empty first name, or one name short) is the
// first field of the rows.
#include <tarnvex/replay/errors.h>

#include <algorithm>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "input/times/date_text.h"
#include "util/text.h"
#include "util/utf8.h"

namespace tarnvex::replay {

namespace {

bool IsUtf8Text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (NextCodePoint(text, i) == kReplacementCharacter && i - at == 1) {
      return false;
    }
  }
  return true;
}

// A field written as a time: a date, or ten characters or more from a
// digit on (Unix seconds, ISO 8601).
bool TimeLike(std::string_view text) {
  return IsDateAlone(text) || ShapeOf(text).found ||
         (text.size() >= 10 && text[0] >= '0' && text[0] <= '9');
}

// A header that names no time, above rows that hold one where it names
// nothing: the empty name of a data library's index (",Open,High,..."),
// or a header one name short whose rows start with the time (the names
// then align from the right).
void NameUnnamedTime(LayoutSample& sample, PriceLayout& layout) {
  std::vector<ColumnRole>& named = sample.named;
  const std::vector<Field>& row = sample.row;
  if (std::find(named.begin(), named.end(), ColumnRole::Time) != named.end() || row.empty() ||
      !TimeLike(row[0].text)) {
    return;
  }
  if (!named.empty() && layout.names[0].empty() && row.size() == named.size()) {
    named[0] = ColumnRole::Time;
    sample.firstNames[0] = false;
  } else if (row.size() == named.size() + 1) {
    layout.names.insert(layout.names.begin(), std::string());
    named.insert(named.begin(), ColumnRole::Time);
    sample.firstNames.insert(sample.firstNames.begin(), false);
    sample.headerFields.insert(sample.headerFields.begin(), Field{std::string_view(), 0});
  }
}

}  // namespace

void NameColumns(LayoutSample& sample, PriceLayout& layout) {
  const LayoutOptions& options = sample.options;
  if (!options.columns.empty()) {
    layout.namesGiven = true;
    layout.names = options.columns;
    sample.named = sample.given;
    sample.firstNames.assign(sample.named.size(), true);
    return;
  }
  if (!layout.header) {
    GuessColumns(sample, layout);
    return;
  }
  std::vector<std::string> texts;
  const std::string_view line = sample.lines[sample.top].text;
  if (!IsUtf8Text(line)) {
    LegacyHeader legacy = DecodeLegacyNames(sample.headerFields);
    texts = std::move(legacy.names);
    layout.codePage = legacy.codePage != nullptr ? legacy.codePage : "";
  }
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < sample.headerFields.size(); ++i) {
    const Field& field = sample.headerFields[i];
    const std::string_view text = texts.empty() ? field.text : std::string_view(texts[i]);
    bool first = false;
    const ColumnRole role = HeaderRole(text, first);
    std::string lower = LowerAscii(text);
    if (role != ColumnRole::Ignored && !lower.empty() &&
        std::find(seen.begin(), seen.end(), lower) != seen.end()) {
      throw InputError(sample.name, sample.HeaderLine(), field.offset + 1,
                       "the header names the column " + QuoteInput(text) + " twice");
    }
    seen.push_back(std::move(lower));
    layout.names.emplace_back(text);
    sample.named.push_back(role);
    sample.firstNames.push_back(first);
  }
  NameUnnamedTime(sample, layout);
}

}  // namespace tarnvex::replay
