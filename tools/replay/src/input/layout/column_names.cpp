// The names of the columns, from --columns or the header, and what each
// name says its column is. A file without either is refused with the
// --columns its first row suggests.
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
  if (layout.header) {
    std::vector<std::string> seen;
    for (const Field& field : sample.headerFields) {
      std::string lower = LowerAscii(field.text);
      if (!lower.empty() && std::find(seen.begin(), seen.end(), lower) != seen.end()) {
        throw InputError(sample.name, 1, field.offset + 1,
                         "the header names the column " + QuoteInput(field.text) + " twice");
      }
      seen.push_back(std::move(lower));
      layout.names.emplace_back(field.text);
      bool first = false;
      sample.named.push_back(HeaderRole(field.text, first));
      sample.firstNames.push_back(first);
    }
    return;
  }
  const std::string shown = QuoteInput(sample.lines.front().text);
  throw InputError(sample.name, sample.lines.front().number, 1,
                   "line 1 holds prices, not a header (" + shown +
                       "): name the columns by position with --columns, such as --columns " +
                       Suggestion(sample.headerFields) + " (the names: " + kColumnNames + ")");
}

}  // namespace tarnvex::replay
