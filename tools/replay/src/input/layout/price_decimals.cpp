// The decimals the prices of the first rows are written with, and the
// smallest step between them, for the PointSize they suggest.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "input/layout/layout_steps.h"
#include "input/number_text.h"

namespace tarnvex::replay {
namespace {

// The padding zeros of a file that writes one decimal more than its prices
// have show only over enough different prices.
constexpr std::size_t kPaddingEvidence = 5;

// Digits after the decimal mark, as written and without trailing zeros.
void Decimals(std::string_view text, char mark, int& written, int& significant) {
  written = 0;
  significant = 0;
  const std::size_t point = text.find(mark);
  if (point == std::string_view::npos) {
    return;
  }
  int trailing = 0;
  for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    ++written;
    trailing = text[i] == '0' ? trailing + 1 : 0;
  }
  significant = written - trailing;
}

bool Value(std::string_view text, const PriceLayout& layout, double& value) {
  if (layout.decimalComma || layout.thousands != 0) {
    return ReadStyledNumber(text, NumberStyle{layout.decimalComma ? ',' : '.', layout.thousands},
                            value);
  }
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

}  // namespace

void CountDecimals(const LayoutSample& sample, PriceLayout& layout) {
  const char mark = layout.decimalComma ? ',' : '.';
  int written = 0;
  int significant = 0;
  std::set<std::string_view> distinct;
  std::vector<double> values;
  for (std::size_t r = sample.firstTimed; r < sample.rows.size(); ++r) {
    const SampledRow& row = sample.rows[r];
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      const ColumnRole role = layout.roles[c];
      if (role == ColumnRole::Ignored || role == ColumnRole::Time ||
          role == ColumnRole::TimeOfDay || role == ColumnRole::Spread) {
        continue;
      }
      int w = 0;
      int s = 0;
      Decimals(row.fields[c].text, mark, w, s);
      written = std::max(written, w);
      significant = std::max(significant, s);
      if (distinct.size() < kPaddingEvidence) {
        distinct.insert(row.fields[c].text);
      }
      double value = 0;
      if (Value(row.fields[c].text, layout, value)) {
        values.push_back(value);
      }
    }
  }
  layout.sampled = sample.rows.size() - sample.firstTimed;
  if (layout.sampled > 0) {
    layout.decimals =
        significant < written && distinct.size() >= kPaddingEvidence ? significant : written;
  }
  // The resolution the prices really have, which float noise in their text
  // (186.1898956298828) hides from the decimals.
  std::sort(values.begin(), values.end());
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double step = values[i] - values[i - 1];
    if (step > 0 && (layout.smallestStep == 0 || step < layout.smallestStep)) {
      layout.smallestStep = step;
    }
  }
}

}  // namespace tarnvex::replay
