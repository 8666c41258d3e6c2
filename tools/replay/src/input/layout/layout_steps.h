// The steps that decide a price file's layout, each in a file of its own
// and called in order by DetectLayout: the options, the lines of the
// sample, the separator (and the title lines above the table), the header,
// the names of the columns (or, without either, the columns the values
// make), header lines below the header, the time columns, the kind of
// prices, the rows sampled, the layout of their times, how their numbers
// are written, their decimals and their order. Each fills in its part of the
// one PriceLayout, so that a step that throws leaves what the earlier ones
// found (inspect prints it); what they hand on to each other besides is
// the LayoutSample.
#pragma once

#include <tarnvex/replay/request.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/fields.h"
#include "input/layout/price_layout.h"
#include "input/times/time_layouts.h"
#include "input/times/time_zone.h"

namespace tarnvex::replay {

// Rows of the sample looked at for the times, their order and the decimals.
inline constexpr std::size_t kSampleRows = 200;

struct SampleLine {
  std::string_view text;
  std::size_t number;
};

// One of the first rows of prices with every field the layout needs.
struct SampledRow {
  std::size_t line;
  std::vector<Field> fields;  // as far as the last column needed
};

struct LayoutSample {
  const std::string& name;
  const LayoutOptions& options;
  std::size_t skipRows = 0;                      // lines before the sample (--skip-rows)
  std::shared_ptr<const LocalClock> clock = {};  // of --timezone or --utc-offset
  std::vector<ColumnRole> given = {};            // what --columns names
  std::vector<SampleLine> lines = {};
  std::size_t top = 0;                   // the index in lines of the header, or of the first row
  std::vector<Field> headerFields = {};  // of that line
  std::size_t firstData = 0;             // the index in lines of the first row of prices
  std::vector<Field> row = {};           // its fields
  // Per column: what its name says it is, and whether that name is one of
  // the first names (which win over the others).
  std::vector<ColumnRole> named = {};
  std::vector<bool> firstNames = {};
  std::vector<SampledRow> rows = {};
  std::size_t firstTimed = 0;  // the first of rows whose time decides (--skip-bad-rows)
  // The line the header is on (or would be), for messages.
  [[nodiscard]] std::size_t HeaderLine() const;
  // The 1-based column of a field of the header, for messages (1 past its end).
  [[nodiscard]] std::size_t HeaderColumn(int index) const;
};

// The fields of a line as the layout splits them.
void SplitLine(const PriceLayout& layout, std::string_view line, std::vector<Field>& fields,
               std::size_t limit = std::numeric_limits<std::size_t>::max());
// A field that reads as a price or a time rather than as a column name.
bool LooksLikeData(std::string_view text, const std::string& timeFormat);

void ReadLayoutOptions(LayoutSample& sample);
void SplitSampleLines(LayoutSample& sample, std::string_view text, bool whole);
void ChooseSeparator(LayoutSample& sample, PriceLayout& layout);
void FindHeader(LayoutSample& sample, PriceLayout& layout);
void NameColumns(LayoutSample& sample, PriceLayout& layout);
void GuessColumns(LayoutSample& sample, PriceLayout& layout);
// The names the values of the rows below the top line give their columns
// (GuessColumns); false, and none, when they leave a doubt.
bool GuessNames(const LayoutSample& sample, const PriceLayout& layout,
                std::vector<std::string>& names);
void SkipHeaderLines(LayoutSample& sample, PriceLayout& layout);
void FindTimeColumns(const LayoutSample& sample, PriceLayout& layout);
void ChoosePriceColumns(LayoutSample& sample, PriceLayout& layout);
void SampleRows(LayoutSample& sample, const PriceLayout& layout);
// The time fields of the rows sampled, from the first given on.
std::vector<TimeSample> TimeSamples(const LayoutSample& sample, const PriceLayout& layout,
                                    std::size_t from);
void FindTimeLayout(LayoutSample& sample, PriceLayout& layout);
void ReadNumberStyle(const LayoutSample& sample, PriceLayout& layout);
void CountDecimals(const LayoutSample& sample, PriceLayout& layout);
// The same for prices held as numbers (the first rows of columns in
// memory): each counted as the shortest text that reads back as it.
void CountValueDecimals(const std::vector<double>& values, PriceLayout& layout);
void FindRowOrder(const LayoutSample& sample, PriceLayout& layout);

}  // namespace tarnvex::replay
