// The decimals the prices of the first rows are written with, for the
// PointSize they suggest.
#include <algorithm>
#include <set>

#include "input/layout/layout_steps.h"

namespace tarnvex::replay {
namespace {

// The padding zeros of a file that writes one decimal more than its prices
// have show only over enough different prices.
constexpr std::size_t kPaddingEvidence = 5;

// Digits after the decimal point, as written and without trailing zeros.
void Decimals(std::string_view text, int& written, int& significant) {
  written = 0;
  significant = 0;
  const std::size_t point = text.find('.');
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

}  // namespace

void CountDecimals(const LayoutSample& sample, PriceLayout& layout) {
  int written = 0;
  int significant = 0;
  std::set<std::string_view> distinct;
  for (const SampledRow& row : sample.rows) {
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      const ColumnRole role = layout.roles[c];
      if (role == ColumnRole::Ignored || role == ColumnRole::Time ||
          role == ColumnRole::TimeOfDay || role == ColumnRole::Spread) {
        continue;
      }
      int w = 0;
      int s = 0;
      Decimals(row.fields[c].text, w, s);
      written = std::max(written, w);
      significant = std::max(significant, s);
      if (distinct.size() < kPaddingEvidence) {
        distinct.insert(row.fields[c].text);
      }
    }
  }
  layout.sampled = sample.rows.size();
  if (!sample.rows.empty()) {
    layout.decimals =
        significant < written && distinct.size() >= kPaddingEvidence ? significant : written;
  }
}

}  // namespace tarnvex::replay
