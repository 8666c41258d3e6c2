// How the prices write their numbers: with a decimal point, as ever; with
// a decimal comma (--decimal-comma, or seen when the separator is not a
// comma and every price of the first rows holds exactly one comma and no
// point after it, or is a whole number), points then being thousands
// separators, never decimal points (1.235 is 1235); or with
// thousands separators of commas (1,234.56), seen in the first rows or
// allowed in the double quotes a file of commas needs for them.
#include <tarnvex/replay/errors.h>

#include "input/layout/layout_steps.h"
#include "input/number_text.h"

namespace tarnvex::replay {
namespace {

bool IsPriceRole(ColumnRole role) {
  return role != ColumnRole::Ignored && role != ColumnRole::Time && role != ColumnRole::TimeOfDay &&
         role != ColumnRole::Spread;
}

}  // namespace

void ReadNumberStyle(const LayoutSample& sample, PriceLayout& layout) {
  if (sample.options.decimalComma) {
    if (layout.separator == ',' && !layout.quoted) {
      throw UsageError(UsageError::Mark("decimal-comma") + ": the fields of " + sample.name +
                       " are separated by commas, so no number in it holds one");
    }
    layout.decimalComma = true;
    layout.decimalCommaGiven = true;
    layout.thousands = '.';
    return;
  }
  bool commaEverywhere = layout.separator != ',';
  bool anyComma = false;
  bool grouped = true;
  bool anyPrice = false;
  for (std::size_t r = sample.firstTimed; r < sample.rows.size(); ++r) {
    const SampledRow& row = sample.rows[r];
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      if (!IsPriceRole(layout.roles[c])) {
        continue;
      }
      const std::string_view text = row.fields[c].text;
      anyPrice = true;
      const std::size_t comma = text.find(',');
      const bool one = comma != std::string_view::npos &&
                       text.find(',', comma + 1) == std::string_view::npos &&
                       text.find('.', comma) == std::string_view::npos;
      // A whole number with points between thousands (1.235, the ",00"
      // left out) fits decimal commas too.
      double whole = 0;
      const bool wholeNumber =
          comma == std::string_view::npos && ReadStyledNumber(text, NumberStyle{',', '.'}, whole);
      commaEverywhere = commaEverywhere && (one || wholeNumber);
      if (comma != std::string_view::npos) {
        anyComma = true;
        double value = 0;
        grouped = grouped && ReadStyledNumber(text, NumberStyle{'.', ','}, value);
      }
    }
  }
  if (anyPrice && anyComma && commaEverywhere) {
    layout.decimalComma = true;
    layout.thousands = '.';
  } else if ((anyComma && grouped) || (layout.quoted && layout.separator == ',')) {
    layout.thousands = ',';
  }
}

}  // namespace tarnvex::replay
