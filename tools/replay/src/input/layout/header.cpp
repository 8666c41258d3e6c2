// Line 1: a header unless every field of it reads as a price or a time;
// and the first row of prices after it.
#include <limits>

#include "input/layout/layout_steps.h"
#include "input/times/time_layouts.h"

namespace tarnvex::replay {
namespace {

// A field that reads as a price or a time rather than as a column name.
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

}  // namespace

void FindHeader(LayoutSample& sample, PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  if (!lines.empty()) {
    SplitFields(lines.front().text, sample.headerFields, std::numeric_limits<std::size_t>::max(),
                layout.separator);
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
  // The first row of prices.
  std::size_t firstData = layout.header ? 1 : 0;
  while (firstData < lines.size() && lines[firstData].text.empty()) {
    ++firstData;
  }
  sample.firstData = firstData;
  if (firstData < lines.size()) {
    SplitFields(lines[firstData].text, sample.row, std::numeric_limits<std::size_t>::max(),
                layout.separator);
    layout.firstRowLine = lines[firstData].number;
    for (const Field& field : sample.row) {
      layout.firstRow.emplace_back(field.text);
    }
  }
}

}  // namespace tarnvex::replay
