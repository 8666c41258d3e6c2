// Time: one column, or a date and a time of day in two. The first names
// of a time win over the others, as for every role.
#include <tarnvex/replay/errors.h>

#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {

// Sets layout.time, and layout.timeOfDay when a date and a time of day stand apart. Both stay -1
// when no column has the time role.
void FindTimeColumns(const LayoutSample& sample, PriceLayout& layout) {
  const std::vector<ColumnRole>& roles = sample.named;
  const std::vector<Field>& row = sample.row;
  std::vector<int> timeColumns;
  // The second pass runs only if the first found nothing, so a column whose firstNames entry is
  // set hides those without it.
  for (const bool first : {true, false}) {
    if (!timeColumns.empty()) {
      break;
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
      if (roles[i] == ColumnRole::Time && sample.firstNames[i] == first) {
        timeColumns.push_back(static_cast<int>(i));
      }
    }
  }
  if (timeColumns.size() >= 2) {
    const auto a = static_cast<std::size_t>(timeColumns[0]);
    const auto b = static_cast<std::size_t>(timeColumns[1]);
    // a is below b, so this one check covers both fields of the row. Without a sampled row the
    // pair stays undecided and is refused below.
    if (timeColumns.size() == 2 && b < row.size()) {
      // Either order is accepted: a time of day in column 0 and a date in column 1 give time 1 and
      // timeOfDay 0.
      if (IsDateAndTimeOfDay(row[a].text, row[b].text)) {
        layout.time = timeColumns[0];
        layout.timeOfDay = timeColumns[1];
      } else if (IsDateAndTimeOfDay(row[b].text, row[a].text)) {
        layout.time = timeColumns[1];
        layout.timeOfDay = timeColumns[0];
      }
    }
    // Still -1 means the pair could not be joined, or there were three or more candidates.
    if (layout.time < 0) {
      if (layout.namesGiven) {
        throw UsageError(
            "--columns names two time columns, " + QuoteInput(layout.names[a]) + " and " +
            QuoteInput(layout.names[b]) +
            ", and the first row does not hold a date alone in one and a time of day in the "
            "other; skip one with -");
      }
      // Points at the second time column, the one that makes the header ambiguous.
      throw InputError(
          sample.name, sample.HeaderLine(), sample.HeaderColumn(timeColumns[1]),
          "the header has two time columns, " + QuoteInput(sample.headerFields[a].text) + " and " +
              QuoteInput(sample.headerFields[b].text) + "; keep one of time, timestamp or date");
    }
  } else if (timeColumns.size() == 1) {
    layout.time = timeColumns[0];
  }
}

}  // namespace tarnvex::replay
