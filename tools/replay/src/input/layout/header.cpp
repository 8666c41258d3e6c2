// The header: the first line of the table (line 1, unless titles stand
// above it), unless every field of it reads as a price or a time (or, with
// --columns, a column it reads does); and the first row of prices after it.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <limits>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "input/number_text.h"
#include "input/times/time_layouts.h"

namespace tarnvex::replay {

bool LooksLikeData(std::string_view text, const std::string& timeFormat) {
  if (text.empty()) {
    return true;
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0]) || ((text[0] == '-' || text[0] == '+' || text[0] == '.') && text.size() > 1 &&
                         (digit(text[1]) || text[1] == '.'))) {
    return true;
  }
  if (timeFormat.empty()) {
    return false;
  }
  TimeLayout layout;
  layout.kind = TimeKind::Custom;
  layout.format = timeFormat;
  LayoutTimes times(layout);
  double seconds = 0;
  return times.Parse(text, seconds) == TimeError::None;
}

namespace {

// A price, however its thousands and decimals are written ("1. open" is
// a name).
bool LooksLikeNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return !text.empty() && ((result.ec == std::errc() && result.ptr == end) ||
                           ReadStyledNumber(text, NumberStyle{'.', ','}, value) ||
                           ReadStyledNumber(text, NumberStyle{',', '.'}, value));
}

// A time: digits first, and no word in it but the T and Z of ISO 8601.
bool LooksLikeTime(std::string_view text, const std::string& timeFormat) {
  if (text.empty() || !LooksLikeData(text, timeFormat)) {
    return false;
  }
  if (!timeFormat.empty()) {
    return true;
  }
  return std::none_of(text.begin(), text.end(), [](char c) {
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'T' && c != 'Z';
  });
}

// A first line of data with text in it, as headerless files of ticks
// write a pair, a symbol or a flag: it names nothing the tool knows, holds
// two numbers or more, and every field of it that is not data is text in
// the line below too (a header's names stand above data).
bool RowWithText(const LayoutSample& sample, const PriceLayout& layout) {
  const std::vector<Field>& top = sample.headerFields;
  std::size_t numbers = 0;
  for (const Field& field : top) {
    bool first = false;
    if (HeaderRole(field.text, first) != ColumnRole::Ignored) {
      return false;
    }
    numbers += LooksLikeNumber(field.text) ? std::size_t{1} : std::size_t{0};
  }
  std::size_t next = sample.top + 1;
  while (next < sample.lines.size() && sample.lines[next].text.empty()) {
    ++next;
  }
  if (numbers < 2 || next >= sample.lines.size()) {
    return false;
  }
  std::vector<Field> below;
  SplitLine(layout, sample.lines[next].text, below);
  if (below.size() != top.size()) {
    return false;
  }
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (!LooksLikeData(top[i].text, sample.options.timeFormat) &&
        LooksLikeData(below[i].text, sample.options.timeFormat)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void FindHeader(LayoutSample& sample, PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  if (!lines.empty()) {
    SplitLine(layout, lines[sample.top].text, sample.headerFields);
    // A line of nothing but blanks and separators is no row of prices.
    layout.header = true;
    for (const Field& field : sample.headerFields) {
      if (!LooksLikeData(field.text, sample.options.timeFormat)) {
        layout.header = true;
        break;
      }
      if (!field.text.empty()) {
        layout.header = false;
      }
    }
    if (layout.header && sample.given.empty() && RowWithText(sample, layout)) {
      layout.header = false;
    }
    // Columns named by --columns: the line is a header only when the
    // columns read hold no time and no price there, so that a row of data
    // with text in it (a symbol, a pair) is never dropped as one.
    if (layout.header && !sample.given.empty()) {
      for (std::size_t i = 0; i < sample.headerFields.size() && i < sample.given.size(); ++i) {
        const std::string_view text = sample.headerFields[i].text;
        const ColumnRole role = sample.given[i];
        const bool time = role == ColumnRole::Time || role == ColumnRole::TimeOfDay;
        if ((time && LooksLikeTime(text, sample.options.timeFormat)) ||
            (!time && role != ColumnRole::Ignored && LooksLikeNumber(text))) {
          layout.header = false;
          break;
        }
      }
    }
  }
  layout.headerLine = layout.header ? sample.HeaderLine() : 0;
  // The first row of prices.
  std::size_t firstData = sample.top + (layout.header ? 1 : 0);
  layout.linesBefore = firstData;
  while (firstData < lines.size() && lines[firstData].text.empty()) {
    ++firstData;
  }
  sample.firstData = firstData;
  if (firstData < lines.size()) {
    SplitLine(layout, lines[firstData].text, sample.row);
    layout.firstRowLine = lines[firstData].number;
    for (const Field& field : sample.row) {
      layout.firstRow.emplace_back(field.text);
    }
  }
}

}  // namespace tarnvex::replay
