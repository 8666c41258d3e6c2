// The separator: the one of , ; tab | that splits line 1 into the same
// number of fields as every other line of the sample. A comma inside the
// fields of another separator is a decimal comma, so that one wins.
#include <limits>

#include "input/layout/layout_steps.h"

namespace tarnvex::replay {

void ChooseSeparator(const LayoutSample& sample, PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  if (lines.empty()) {
    return;
  }
  constexpr char kCandidates[] = {',', ';', '\t', '|'};
  std::vector<Field> fields;
  char chosen = 0;
  bool chosenConsistent = false;
  for (const char separator : kCandidates) {
    SplitFields(lines.front().text, fields, std::numeric_limits<std::size_t>::max(), separator);
    const std::size_t count = fields.size();
    if (count < 2) {
      continue;
    }
    bool consistent = true;
    for (std::size_t i = 1; i < lines.size() && i <= kSampleRows && consistent; ++i) {
      if (lines[i].text.empty()) {
        continue;
      }
      SplitFields(lines[i].text, fields, std::numeric_limits<std::size_t>::max(), separator);
      consistent = fields.size() == count;
    }
    if (chosen == 0 || (consistent && !chosenConsistent) ||
        (consistent && chosenConsistent && chosen == ',')) {
      chosen = separator;
      chosenConsistent = consistent;
    }
  }
  layout.separator = chosen == 0 ? ',' : chosen;
}

}  // namespace tarnvex::replay
