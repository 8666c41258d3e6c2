// Time: one column, or a date and a time of day in two (any date, any time
// of day: H:MM[:SS], or glued digits with or without the hour's leading
// zero), or any two joined by a blank for --time-format. The first names
// of a time win over the others, as for every role.
#include <tarnvex/replay/errors.h>

#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

std::string Count(std::size_t n) { return n == 2 ? "two" : std::to_string(n); }

}  // namespace

void FindTimeColumns(const LayoutSample& sample, PriceLayout& layout) {
  const std::vector<ColumnRole>& roles = sample.named;
  const std::vector<Field>& row = sample.row;
  std::vector<int> timeColumns;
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
    if (timeColumns.size() == 2 && b < row.size()) {
      // --time-format reads the two joined, in the order of the columns.
      if (!sample.options.timeFormat.empty() ||
          IsDateAndTimeOfDay(row[a].text, row[b].text, true)) {
        layout.time = timeColumns[0];
        layout.timeOfDay = timeColumns[1];
      } else if (IsDateAndTimeOfDay(row[b].text, row[a].text, true)) {
        layout.time = timeColumns[1];
        layout.timeOfDay = timeColumns[0];
      }
    }
    if (layout.time < 0) {
      // Never "leave one out": the date alone would put every row of a day
      // at its midnight.
      const std::string first = b < row.size()
                                    ? " (the first row holds " + QuoteInput(row[a].text) + " and " +
                                          QuoteInput(row[b].text) + ")"
                                    : "";
      const std::string advice =
          timeColumns.size() == 2 && b < row.size()
              ? "; pass " + MarkOption("time-format") +
                    " with the layout of the two joined by a blank, such as '%Y/%m/%d %H%M'"
              : std::string("; keep one of time, timestamp or date");
      if (layout.namesGiven) {
        throw UsageError(UsageError::Mark("columns") + " names " + Count(timeColumns.size()) +
                         " time columns, " + QuoteInput(layout.names[a]) + " and " +
                         QuoteInput(layout.names[b]) + ", that are not a date and a time of day" +
                         first + advice);
      }
      throw InputError(sample.name, sample.HeaderLine(), sample.HeaderColumn(timeColumns[1]),
                       "the header has " + Count(timeColumns.size()) + " time columns, " +
                           QuoteInput(sample.headerFields[a].text) + " and " +
                           QuoteInput(sample.headerFields[b].text) +
                           (first.empty() ? "" : ", that are not a date and a time of day") +
                           first + advice);
    }
  } else if (timeColumns.size() == 1) {
    layout.time = timeColumns[0];
  }
}

}  // namespace tarnvex::replay
