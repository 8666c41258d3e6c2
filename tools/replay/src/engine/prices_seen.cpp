#include "engine/prices_seen.h"

#include <algorithm>
#include <cmath>

namespace tarnvex::replay {

std::size_t PricesSeen::Watch(const std::optional<ReplayWindow>& window) {
  if (!window) {
    return kNoWindow;
  }
  for (std::size_t w = 0; w < windows_.size(); ++w) {
    if (windows_[w].from == window->from && windows_[w].to == window->to) {
      return w;
    }
  }
  WindowSeen seen;
  seen.from = window->from;
  seen.to = window->to;
  windows_.push_back(seen);
  return windows_.size() - 1;
}

void PricesSeen::See(std::span<const Quote> quotes, std::size_t rows, std::size_t perRow) {
  rows_ += rows;
  span_.See(quotes.front().time);
  span_.See(quotes.back().time);
  const auto at = [&](double time) {
    return static_cast<std::size_t>(
        std::lower_bound(quotes.begin(), quotes.end(), time,
                         [](const Quote& quote, double t) { return quote.time < t; }) -
        quotes.begin());
  };
  for (WindowSeen& seen : windows_) {
    const std::size_t first = at(seen.from);
    const std::size_t end = at(seen.to);
    if (first > 0) {
      seen.lastBefore = quotes[first - 1].time;
    }
    if (first < end) {
      seen.span.See(quotes[first].time);
      seen.span.See(quotes[end - 1].time);
      seen.rows += (end - first) / perRow;
    }
  }
  if (calendar_) {
    constexpr double kDay = 86400;
    const auto day = [](double time) { return static_cast<std::int64_t>(std::floor(time / kDay)); };
    for (std::int64_t d = day(quotes.front().time); d <= day(quotes.back().time); ++d) {
      const std::size_t first = at(static_cast<double>(d) * kDay);
      if (first < quotes.size() && quotes[first].time < static_cast<double>(d + 1) * kDay &&
          (days_.empty() || days_.back() != d)) {
        days_.push_back(d);
      }
    }
  }
}

}  // namespace tarnvex::replay
