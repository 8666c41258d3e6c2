/*
 * Keeps running facts about rows that arrive block by block in time order, finding window and day
 * edges in each block by binary search. Windows must be registered before the first block, as
 * earlier rows are not looked at again.
 */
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

template <typename Row>
void PricesSeen::SeeRows(std::span<const Row> rows) {
  rows_ += rows.size();
  // Needs at least one row; the engine skips empty blocks.
  span_.See(rows.front().time);
  span_.See(rows.back().time);
  const auto at = [&](double time) {
    return static_cast<std::size_t>(
        std::lower_bound(rows.begin(), rows.end(), time,
                         [](const Row& row, double t) { return row.time < t; }) -
        rows.begin());
  };
  for (WindowSeen& seen : windows_) {
    // A window holds from but not to: for times 10, 20, 30, 40 and the window 20 to 40, first is
    // 1, end is 3 and lastBefore is 10.
    const std::size_t first = at(seen.from);
    const std::size_t end = at(seen.to);
    if (first > 0) {
      seen.lastBefore = rows[first - 1].time;
    }
    if (first < end) {
      seen.span.See(rows[first].time);
      seen.span.See(rows[end - 1].time);
      seen.rows += end - first;
    }
  }
  if (calendar_) {
    constexpr double kDay = 86400;
    const auto day = [](double time) { return static_cast<std::int64_t>(std::floor(time / kDay)); };
    for (std::int64_t d = day(rows.front().time); d <= day(rows.back().time); ++d) {
      const std::size_t first = at(static_cast<double>(d) * kDay);
      // A day without prices finds a later day's row and is skipped; a day running on from the
      // previous block is already last in the list.
      if (first < rows.size() && rows[first].time < static_cast<double>(d + 1) * kDay &&
          (days_.empty() || days_.back() != d)) {
        days_.push_back(d);
      }
    }
  }
}

void PricesSeen::See(std::span<const Quote> ticks) { SeeRows(ticks); }

void PricesSeen::See(std::span<const Bar> bars) { SeeRows(bars); }

}  // namespace tarnvex::replay
