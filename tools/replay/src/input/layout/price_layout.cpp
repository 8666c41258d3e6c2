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

std::size_t LayoutSample::HeaderColumn(int index) const {
  return index < static_cast<int>(headerFields.size())
             ? headerFields[static_cast<std::size_t>(index)].offset + 1
             : std::size_t{1};
}

void DetectLayout(const std::string& name, std::string_view sample, bool whole,
                  const LayoutOptions& options, bool allowNewestFirst, PriceLayout& layout) {
  layout = PriceLayout{};
  LayoutSample found{name, options};
  ReadLayoutOptions(found);
  SplitSampleLines(found, sample, whole);
  ChooseSeparator(found, layout);
  FindHeader(found, layout);
  NameColumns(found, layout);
  FindTimeColumns(found, layout);
  ChoosePriceColumns(found, layout);
  SampleRows(found, layout);
  CountDecimals(found, layout);
  FindTimeLayout(found, layout);
  FindRowOrder(found, layout, allowNewestFirst);
}

}  // namespace tarnvex::replay
