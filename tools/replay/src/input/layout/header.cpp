// The header: the first line of the table (line 1, unless titles stand
// above it), unless every field of it reads as a price or a time; and the
// first row of prices after it.
#include <limits>

#include "input/layout/layout_steps.h"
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
