// The names of the columns, from --columns or the header, and what each
// name says its column is. A header may name a column the replay does not
// use twice (several "Plot" columns), never one it reads. A file without
// either is named from its values, or refused (GuessColumns).
#include <tarnvex/replay/errors.h>

#include <algorithm>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {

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
  std::vector<std::string> seen;
  for (const Field& field : sample.headerFields) {
    bool first = false;
    const ColumnRole role = HeaderRole(field.text, first);
    std::string lower = LowerAscii(field.text);
    if (role != ColumnRole::Ignored && !lower.empty() &&
        std::find(seen.begin(), seen.end(), lower) != seen.end()) {
      throw InputError(sample.name, sample.HeaderLine(), field.offset + 1,
                       "the header names the column " + QuoteInput(field.text) + " twice");
    }
    seen.push_back(std::move(lower));
    layout.names.emplace_back(field.text);
    sample.named.push_back(role);
    sample.firstNames.push_back(first);
  }
}

}  // namespace tarnvex::replay
