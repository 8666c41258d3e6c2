// A file without a header and without --columns, named from its values
// where they leave no doubt: a time (or a date and a time of day) and then
// two prices, the second never below the first and never more than 1%
// above it, are a bid and an ask; a time and four prices (and a volume,
// and more) whose second is the highest and third the lowest on every row
// sampled are the open, high, low and close of bars. Anything else is
// refused with the --columns its first row suggests.
#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cmath>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

bool Price(const Field& field, double& value) {
  const char* end = field.text.data() + field.text.size();
  const auto result = fast_float::from_chars(field.text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value) && value > 0;
}

// What the values of one row allow: ticks (bid, ask) and bars (open,
// high, low, close) from field start on.
void Allowed(const std::vector<Field>& row, std::size_t start, bool& ticks, bool& bars) {
  double p[4] = {0, 0, 0, 0};
  const std::size_t prices = std::min<std::size_t>(4, row.size() - start);
  for (std::size_t i = 0; i < prices; ++i) {
    if (!Price(row[start + i], p[i])) {
      ticks = bars = false;
      return;
    }
  }
  ticks = ticks && p[1] >= p[0] && p[1] <= p[0] * 1.01;
  bars = bars && p[1] >= p[0] && p[1] >= p[2] && p[1] >= p[3] && p[2] <= p[0] && p[2] <= p[3];
}

}  // namespace

void GuessColumns(LayoutSample& sample, PriceLayout& layout) {
  const std::vector<SampleLine>& lines = sample.lines;
  const std::vector<Field>& first = sample.row;
  std::vector<std::string> names = {"time"};
  std::size_t start = 1;
  if (first.size() >= 2 && IsDateAndTimeOfDay(first[0].text, first[1].text)) {
    names = {"date", "time"};
    start = 2;
  }
  const std::size_t rest = first.size() > start ? first.size() - start : 0;
  bool ticks = rest == 2;
  bool bars = rest >= 4;
  std::vector<Field> fields;
  std::size_t rows = 0;
  for (std::size_t i = sample.firstData; i < lines.size() && rows < kSampleRows && (ticks || bars);
       ++i) {
    if (lines[i].text.empty()) {
      continue;
    }
    SplitLine(layout, lines[i].text, fields);
    if (fields.size() != first.size()) {
      ticks = bars = false;
      break;
    }
    Allowed(fields, start, ticks, bars);
    ++rows;
  }
  if (rows == 0 || (!ticks && !bars)) {
    const SampleLine& line = lines[sample.top];
    throw InputError(sample.name, line.number, 1,
                     "line " + std::to_string(line.number) + " holds prices, not a header (" +
                         QuoteInput(line.text) +
                         "): name the columns by position with --columns, such as --columns " +
                         Suggestion(sample.headerFields) + " (the names: " + kColumnNames + ")");
  }
  if (ticks) {
    names.insert(names.end(), {"bid", "ask"});
  } else {
    names.insert(names.end(), {"open", "high", "low", "close"});
    for (std::size_t i = 4; i < rest; ++i) {
      names.emplace_back(i == 4 ? "volume" : "-");
    }
  }
  layout.guessed = true;
  layout.names = names;
  for (const std::string& name : names) {
    sample.named.push_back(GivenRole(name));
  }
  sample.firstNames.assign(names.size(), true);
}

}  // namespace tarnvex::replay
