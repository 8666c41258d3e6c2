#include "input/layout/price_layout.h"

#include "input/layout/layout_steps.h"

namespace tarnvex::replay {

const char* RoleName(ColumnRole role) {
  switch (role) {
    case ColumnRole::Ignored:
      return "-";
    case ColumnRole::Time:
      return "time";
    case ColumnRole::TimeOfDay:
      return "time of day";
    case ColumnRole::Bid:
      return "bid";
    case ColumnRole::Ask:
      return "ask";
    case ColumnRole::Price:
      return "price";
    case ColumnRole::Open:
      return "open";
    case ColumnRole::High:
      return "high";
    case ColumnRole::Low:
      return "low";
    case ColumnRole::Close:
      return "close";
    case ColumnRole::AskOpen:
      return "ask open";
    case ColumnRole::AskHigh:
      return "ask high";
    case ColumnRole::AskLow:
      return "ask low";
    case ColumnRole::AskClose:
      return "ask close";
    case ColumnRole::Spread:
      return "spread";
  }
  return "-";
}

std::size_t LayoutSample::HeaderLine() const {
  // With no lines at all, the place named is the first line after the skipped ones.
  return top < lines.size() ? lines[top].number : skipRows + 1;
}

std::size_t LayoutSample::HeaderColumn(int index) const {
  // Offsets count from 0 and columns from 1: a field at offset 5 is reported at column 6. An index
  // past the header's fields gives column 1.
  return index < static_cast<int>(headerFields.size())
             ? headerFields[static_cast<std::size_t>(index)].offset + 1
             : std::size_t{1};
}

void SplitLine(const PriceLayout& layout, std::string_view line, std::vector<Field>& fields,
               std::size_t limit) {
  if (layout.quoted) {
    SplitQuotedFields(line, fields, limit, layout.separator);
  } else {
    SplitFields(line, fields, limit, layout.separator);
  }
}

bool StartsWithLetter(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\"");
  if (start == std::string_view::npos) {
    return false;
  }
  const auto c = static_cast<unsigned char>(text[start]);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

void DetectLayout(const std::string& name, std::string_view sample, bool whole,
                  const LayoutOptions& options, std::size_t skipRows, PriceLayout& layout) {
  // Start from the defaults, since later steps test for them, such as a time column of -1.
  layout = PriceLayout{};
  layout.skipRows = skipRows;
  layout.headerLine = skipRows + 1;
  LayoutSample found{name, options, skipRows};
  ReadLayoutOptions(found);
  SplitSampleLines(found, sample, whole);
  ChooseSeparator(found, layout);
  FindHeader(found, layout);
  NameColumns(found, layout);
  SkipHeaderLines(found, layout);
  FindTimeColumns(found, layout);
  ChoosePriceColumns(found, layout);
  SampleRows(found, layout);
  // Sets firstTimed, the row from which CountDecimals and FindRowOrder start, so it runs before
  // both.
  FindTimeLayout(found, layout);
  ReadNumberStyle(found, layout);
  CountDecimals(found, layout);
  FindRowOrder(found, layout);
}

}  // namespace tarnvex::replay
