// A file without a header and without --columns, named from its values
// where they leave no doubt: a time (or a date and a time of day) and then
// two prices, the second never below the first and never more than 1%
// above it, are a bid and an ask; a time and four prices (and a volume,
// and more) whose second is the highest and third the lowest on every row
// sampled are the open, high, low and close of bars. Text columns (a pair,
// a symbol) and the fields before the time (a row id) are ignored.
// Anything else is refused with the --columns its first row suggests.
#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cmath>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "input/number_text.h"
#include "input/times/date_text.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// A price above zero, written with a decimal point or a decimal comma
// (1.234,56), with or without thousands.
bool Price(const Field& field, double& value) {
  const char* end = field.text.data() + field.text.size();
  const auto result = fast_float::from_chars(field.text.data(), end, value);
  const bool read = (result.ec == std::errc() && result.ptr == end) ||
                    ReadStyledNumber(field.text, NumberStyle{',', '.'}, value) ||
                    ReadStyledNumber(field.text, NumberStyle{'.', ','}, value);
  return read && std::isfinite(value) && value > 0;
}

// What the values of one row allow: ticks (bid, ask) and bars (open,
// high, low, close) in the columns of prices.
void Allowed(const std::vector<Field>& row, const std::vector<std::size_t>& columns, bool& ticks,
             bool& bars) {
  double p[4] = {0, 0, 0, 0};
  const std::size_t prices = std::min<std::size_t>(4, columns.size());
  for (std::size_t i = 0; i < prices; ++i) {
    if (!Price(row[columns[i]], p[i])) {
      ticks = bars = false;
      return;
    }
  }
  ticks = ticks && p[1] >= p[0] && p[1] <= p[0] * 1.01;
  bars = bars && p[1] >= p[0] && p[1] >= p[2] && p[1] >= p[3] && p[2] <= p[0] && p[2] <= p[3];
}

bool Text(std::string_view text) { return !LooksLikeData(text, {}); }

}  // namespace

bool GuessNames(const LayoutSample& sample, const PriceLayout& layout,
                std::vector<std::string>& names) {
  const std::vector<SampleLine>& lines = sample.lines;
  const std::vector<Field>& first = sample.row;
  // The time: the first field written as a date (a row id or a volume
  // before it is no time), else the first that is not text; fields before
  // it and text after it (a pair, a symbol, a flag) are ignored.
  std::size_t time = first.size();
  for (std::size_t i = 0; i < first.size() && time == first.size(); ++i) {
    const DateShape shape = ShapeOf(first[i].text);
    if (shape.found) {
      time = i;
    }
  }
  for (std::size_t i = 0; i < first.size() && time == first.size(); ++i) {
    if (!Text(first[i].text)) {
      time = i;
    }
  }
  names.assign(std::min(time, first.size()), "-");
  names.emplace_back("time");
  std::size_t start = time + 1;
  if (time + 1 < first.size() && IsDateAndTimeOfDay(first[time].text, first[time + 1].text)) {
    names.back() = "date";
    names.emplace_back("time");
    start = time + 2;
  }
  std::vector<std::size_t> prices;
  for (std::size_t i = start; i < first.size(); ++i) {
    if (!Text(first[i].text)) {
      prices.push_back(i);
    }
  }
  bool ticks = time < first.size() && prices.size() == 2;
  bool bars = time < first.size() && prices.size() >= 4;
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
    Allowed(fields, prices, ticks, bars);
    ++rows;
  }
  if (rows == 0 || (!ticks && !bars)) {
    names.clear();
    return false;
  }
  const char* const kTicks[] = {"bid", "ask"};
  const char* const kBars[] = {"open", "high", "low", "close", "volume"};
  std::size_t next = 0;
  for (std::size_t i = start; i < first.size(); ++i) {
    if (next < prices.size() && prices[next] == i) {
      names.emplace_back(ticks ? kTicks[next] : next < 5 ? kBars[next] : "-");
      ++next;
    } else {
      names.emplace_back("-");
    }
  }
  return true;
}

void GuessColumns(LayoutSample& sample, PriceLayout& layout) {
  std::vector<std::string> names;
  if (!GuessNames(sample, layout, names)) {
    const SampleLine& line = sample.lines[sample.top];
    throw InputError(sample.name, line.number, 1,
                     "line " + std::to_string(line.number) + " holds prices, not a header (" +
                         QuoteInput(line.text) + "): name the columns by position with " +
                         MarkOption("columns") + ", such as " +
                         MarkOption("columns", Suggestion(sample.headerFields)) +
                         " (the names: " + kColumnNames + ")");
  }
  layout.guessed = true;
  layout.names = names;
  for (const std::string& name : names) {
    sample.named.push_back(GivenRole(name));
  }
  sample.firstNames.assign(names.size(), true);
}

}  // namespace tarnvex::replay
