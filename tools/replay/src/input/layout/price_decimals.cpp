// The decimals the prices of the first rows are written with, and the
// step most of them are multiples of, for the PointSize they suggest.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "input/layout/layout_steps.h"
#include "input/number_text.h"

namespace tarnvex::replay {
namespace {

// The padding zeros of a file that writes one decimal more than its prices
// have show only over enough different prices.
constexpr std::size_t kPaddingEvidence = 5;

// Decimals counted, at most; and the share of prices (one in this many)
// that may be written finer than the rest without moving the count.
constexpr int kMostDecimals = 20;
constexpr std::size_t kFewFinerPer = 20;

// The coarsest power of ten, from 1 to 10^-8, that most prices are whole
// multiples of, within the noise of a float32 printed in full
// (186.1898956298828 is 186.19); 0 when none is.
double CommonStep(const std::vector<double>& values) {
  if (values.empty()) {
    return 0;
  }
  for (int decimals = 0; decimals <= 8; ++decimals) {
    const double point = std::pow(10.0, -decimals);
    std::size_t multiples = 0;
    for (const double value : values) {
      const double steps = value / point;
      const double off = std::fabs(steps - std::nearbyint(steps)) * point;
      multiples += off <= std::fabs(value) * 1e-6 ? std::size_t{1} : std::size_t{0};
    }
    if (multiples * 2 > values.size()) {
      return point;
    }
  }
  return 0;
}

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

// The rows of the sample that a reading refuses for their prices, for
// the refusal of the first to say how many more are like it.
void CountBadRows(const LayoutSample& sample, PriceLayout& layout) {
  const auto price = [&](const SampledRow& row, int column, double& value) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.fields.size()) {
      return false;
    }
    const std::string_view text = row.fields[static_cast<std::size_t>(column)].text;
    if (text.empty()) {
      ++layout.emptyPrice;
      return false;
    }
    return Value(text, layout, value);
  };
  for (std::size_t r = sample.firstTimed; r < sample.rows.size(); ++r) {
    const SampledRow& row = sample.rows[r];
    const std::size_t empty = layout.emptyPrice;
    double p[4] = {0, 0, 0, 0};
    bool read = true;
    const int count = layout.kind == PriceKind::Bars ? 4 : (layout.askFromSpread ? 1 : 2);
    for (int i = 0; i < count; ++i) {
      read = price(row, layout.prices[i], p[i]) && read;
    }
    layout.emptyPrice = std::min(layout.emptyPrice, empty + 1);  // one a row
    if (!read) {
      continue;
    }
    if (layout.kind == PriceKind::Bars) {
      layout.outsideBar += p[1] < p[0] || p[1] < p[3] || p[1] < p[2] || p[2] > p[0] || p[2] > p[3]
                               ? std::size_t{1}
                               : std::size_t{0};
    } else if (!layout.askFromSpread) {
      layout.askBelowBid += p[0] > p[1] ? std::size_t{1} : std::size_t{0};
    }
  }
}

}  // namespace

void CountDecimals(const LayoutSample& sample, PriceLayout& layout) {
  const char mark = layout.decimalComma ? ',' : '.';
  // Per number of decimals written: the prices written so, and the most
  // significant decimals among them.
  std::array<std::size_t, kMostDecimals + 1> widths{};
  std::array<int, kMostDecimals + 1> significants{};
  std::size_t prices = 0;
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
      const auto width = static_cast<std::size_t>(std::min(w, kMostDecimals));
      ++widths[width];
      significants[width] = std::max(significants[width], s);
      ++prices;
      if (distinct.size() < kPaddingEvidence) {
        distinct.insert(row.fields[c].text);
      }
      double value = 0;
      if (Value(row.fields[c].text, layout, value)) {
        values.push_back(value);
      }
    }
  }
  CountBadRows(sample, layout);
  layout.sampled = sample.rows.size() - sample.firstTimed;
  if (layout.sampled > 0 && prices > 0) {
    // The most decimals the prices are written with (20840.00 beside 20970
    // is 2), leaving out the few rows written finer than the rest (a
    // stock's sub-penny prints).
    std::size_t within = 0;
    int written = 0;
    for (std::size_t w = 0; w < widths.size(); ++w) {
      within += widths[w];
      if (widths[w] > 0) {
        written = static_cast<int>(w);
      }
      if (within * kFewFinerPer >= prices * (kFewFinerPer - 1)) {
        break;
      }
    }
    // A padding zero after every price (1.145980) shows only when every
    // price is written with as many decimals, over enough different ones.
    const auto at = static_cast<std::size_t>(written);
    const bool uniform = widths[at] == prices;
    layout.decimals = uniform && significants[at] < written && distinct.size() >= kPaddingEvidence
                          ? significants[at]
                          : written;
  }
  layout.smallestStep = CommonStep(values);
}

void CountValueDecimals(const std::vector<double>& values, PriceLayout& layout) {
  std::array<std::size_t, kMostDecimals + 1> widths{};
  std::size_t prices = 0;
  for (const double value : values) {
    if (!std::isfinite(value)) {
      continue;
    }
    // Fixed notation, the fewest digits that read back as the value.
    char text[400];
    const auto written =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
    if (written.ec != std::errc()) {
      continue;
    }
    int w = 0;
    int s = 0;
    Decimals(std::string_view(text, static_cast<std::size_t>(written.ptr - text)), '.', w, s);
    ++widths[static_cast<std::size_t>(std::min(s, kMostDecimals))];
    ++prices;
  }
  layout.sampled = values.size();
  if (prices > 0) {
    // As for text: the most decimals, leaving out the few finer than the rest.
    std::size_t within = 0;
    for (std::size_t w = 0; w < widths.size(); ++w) {
      within += widths[w];
      if (widths[w] > 0) {
        layout.decimals = static_cast<int>(w);
      }
      if (within * kFewFinerPer >= prices * (kFewFinerPer - 1)) {
        break;
      }
    }
  }
  layout.smallestStep = CommonStep(values);
}

}  // namespace tarnvex::replay
