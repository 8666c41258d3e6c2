// Header lines below the header, as data libraries write them (a line of
// tickers, a line naming the index): lines right after the header that
// hold no number in any column of prices but some name. They are skipped,
// and where the header names no time, a time name in one of them names
// that column ("Datetime" under "Price").
#include <algorithm>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"

namespace tarnvex::replay {
namespace {

// Header lines below the header, at most.
constexpr std::size_t kMostHeaderLines = 5;

bool IsPriceRole(ColumnRole role) {
  return role != ColumnRole::Ignored && role != ColumnRole::Time && role != ColumnRole::TimeOfDay;
}

}  // namespace

void SkipHeaderLines(LayoutSample& sample, PriceLayout& layout) {
  const std::vector<ColumnRole>& named = sample.named;
  if (!layout.header || layout.namesGiven ||
      std::none_of(named.begin(), named.end(), IsPriceRole)) {
    return;
  }
  const std::string& timeFormat = sample.options.timeFormat;
  bool timeNamed = std::find(named.begin(), named.end(), ColumnRole::Time) != named.end();
  std::vector<Field> fields;
  std::size_t skipped = 0;
  std::size_t next = sample.firstData;
  while (next < sample.lines.size() && skipped < kMostHeaderLines) {
    const SampleLine& line = sample.lines[next];
    SplitLine(layout, line.text, fields);
    bool prices = false;
    bool words = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const bool data = LooksLikeData(fields[i].text, timeFormat);
      // A row of prices: a number in a column of prices, or a time in the
      // column the header names the time.
      const bool time = i < named.size() && named[i] == ColumnRole::Time;
      prices = prices || (i < named.size() && (IsPriceRole(named[i]) || time) && data &&
                          !fields[i].text.empty());
      words = words || !data;
    }
    if (prices || !words) {
      break;
    }
    std::string why = "a header line below the header";
    for (std::size_t i = 0; i < fields.size() && i < named.size() && !timeNamed; ++i) {
      bool first = false;
      if (HeaderRole(fields[i].text, first) == ColumnRole::Time) {
        sample.named[i] = ColumnRole::Time;
        sample.firstNames[i] = first;
        timeNamed = true;
        why += ", naming column " + std::to_string(i + 1) + " the time";
      }
    }
    layout.skipped.push_back(SkippedLine{line.number, std::string(line.text), why});
    ++skipped;
    ++next;
    while (next < sample.lines.size() && sample.lines[next].text.empty()) {
      ++next;
    }
  }
  if (skipped == 0) {
    return;
  }
  layout.linesBefore = next;
  sample.firstData = next;
  sample.row.clear();
  layout.firstRow.clear();
  layout.firstRowLine = 0;
  if (next < sample.lines.size()) {
    SplitLine(layout, sample.lines[next].text, sample.row);
    layout.firstRowLine = sample.lines[next].number;
    for (const Field& field : sample.row) {
      layout.firstRow.emplace_back(field.text);
    }
  }
}

}  // namespace tarnvex::replay
