// The first rows of prices that hold every column the layout needs: what
// the decimals, the times and the order are read off.
#include "input/layout/layout_steps.h"

namespace tarnvex::replay {

void SampleRows(LayoutSample& sample, const PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  std::vector<Field> fields;
  for (std::size_t i = sample.firstData; i < lines.size() && sample.rows.size() < kSampleRows;
       ++i) {
    if (lines[i].text.empty()) {
      continue;
    }
    SplitLine(layout, lines[i].text, fields, layout.needed);
    if (fields.size() < layout.needed) {
      continue;
    }
    sample.rows.push_back(SampledRow{lines[i].number, fields});
  }
}

}  // namespace tarnvex::replay
