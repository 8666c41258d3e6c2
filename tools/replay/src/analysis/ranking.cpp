#include "analysis/ranking.h"

#include <algorithm>
#include <cmath>

namespace tarnvex::replay {

double Lowest(const SweepRow& row) {
  // The row must have at least one path, as front() of an empty vector is undefined; Highest and
  // FewestOrders need the same.
  double low = row.perPath.front().totalPoints;
  for (const Summary& s : row.perPath) {
    low = std::min(low, s.totalPoints);
  }
  return low;
}

double Highest(const SweepRow& row) {
  double high = row.perPath.front().totalPoints;
  for (const Summary& s : row.perPath) {
    high = std::max(high, s.totalPoints);
  }
  return high;
}

// A total within Epsilon of zero lies on neither side: a lowest of 0 and a highest of 50 are no
// change of sign.
bool SignChanges(const SweepRow& row) { return Lowest(row) <= -Epsilon && Highest(row) >= Epsilon; }

// A figure over the paths as the worst of them: the lowest (or with
// highest, the highest), leaving out the paths where it is unset.
std::optional<double> Worst(const SweepRow& row, std::optional<double> Statistics::*figure,
                            bool highest) {
  // Stays unset when no path has the figure; 1.5, unset and 0.8 give 0.8.
  std::optional<double> worst;
  for (const Statistics& s : row.statistics) {
    if (const std::optional<double>& value = s.*figure) {
      worst = !worst ? *value : highest ? std::max(*worst, *value) : std::min(*worst, *value);
    }
  }
  return worst;
}

// The same for a figure of the returns on a balance.
std::optional<double> WorstReturn(const SweepRow& row, std::optional<double> Returns::*figure) {
  std::optional<double> worst;
  for (const Statistics& s : row.statistics) {
    if (const std::optional<double>& value = s.returns.*figure) {
      worst = !worst ? *value : std::min(*worst, *value);
    }
  }
  return worst;
}

double DeepestDrawdown(const SweepRow& row) {
  // A drawdown is a positive distance below the peak, so the deepest is the largest. Without one
  // the result is 0, not unset.
  double deepest = 0;
  for (const Statistics& s : row.statistics) {
    deepest = std::max(deepest, s.maxDrawdown.points);
  }
  return deepest;
}

std::optional<double> DeepestMarkedDrawdown(const SweepRow& row) {
  std::optional<double> deepest;
  for (const Statistics& s : row.statistics) {
    if (s.maxDrawdownMtm) {
      deepest = std::max(deepest.value_or(0), s.maxDrawdownMtm->points);
    }
  }
  return deepest;
}

// Whether figure a ranks before figure b under by: a higher one (a lower
// drawdown), and any figure before none.
bool Before(const std::optional<double>& a, const std::optional<double>& b, RankBy by) {
  if (!a || !b) {
    return a && !b;
  }
  return by == RankBy::Drawdown || by == RankBy::DrawdownMtm ? *a < *b : *a > *b;
}

// The fewest orders of the row's paths.
std::size_t FewestOrders(const SweepRow& row) {
  std::size_t fewest = row.perPath.front().orders;
  for (const Summary& s : row.perPath) {
    fewest = std::min(fewest, s.orders);
  }
  return fewest;
}

const char* RankByName(RankBy by) {
  switch (by) {
    case RankBy::Total:
      return "total";
    case RankBy::ProfitFactor:
      return "profit-factor";
    case RankBy::Expectancy:
      return "expectancy";
    case RankBy::Drawdown:
      return "drawdown";
    case RankBy::Recovery:
      return "recovery";
    case RankBy::WinRate:
      return "win-rate";
    case RankBy::Sqn:
      return "sqn";
    case RankBy::DrawdownMtm:
      return "drawdown-mtm";
    case RankBy::Sharpe:
      return "sharpe";
    case RankBy::Sortino:
      return "sortino";
    case RankBy::Cagr:
      return "cagr";
    case RankBy::Calmar:
      return "calmar";
  }
  return "?";
}

constexpr RankBy kAllRankBy[] = {RankBy::Total,    RankBy::ProfitFactor, RankBy::Expectancy,
                                 RankBy::Drawdown, RankBy::Recovery,     RankBy::WinRate,
                                 RankBy::Sqn,      RankBy::DrawdownMtm,  RankBy::Sharpe,
                                 RankBy::Sortino,  RankBy::Cagr,         RankBy::Calmar};

std::optional<RankBy> FindRankBy(const std::string& name) {
  for (const RankBy by : kAllRankBy) {
    if (name == RankByName(by)) {
      return by;
    }
  }
  return std::nullopt;
}

std::string RankByNames() {
  std::string names;
  for (const RankBy by : kAllRankBy) {
    names += (names.empty() ? "" : ", ") + std::string(RankByName(by));
  }
  return names;
}

std::optional<double> RankFigure(const SweepRow& row, RankBy by) {
  std::optional<double> figure;
  switch (by) {
    case RankBy::Total:
      figure = row.rankKey;
      break;
    case RankBy::ProfitFactor:
      figure = Worst(row, &Statistics::profitFactor);
      break;
    case RankBy::Expectancy:
      figure = Worst(row, &Statistics::expectancy);
      break;
    case RankBy::Drawdown:
      figure = DeepestDrawdown(row);
      break;
    case RankBy::Recovery:
      figure = Worst(row, &Statistics::recoveryFactor);
      break;
    case RankBy::WinRate:
      figure = Worst(row, &Statistics::winRate);
      break;
    case RankBy::Sqn:
      figure = Worst(row, &Statistics::sqn);
      break;
    case RankBy::DrawdownMtm:
      figure = DeepestMarkedDrawdown(row);
      break;
    case RankBy::Sharpe:
      figure = WorstReturn(row, &Returns::sharpe);
      break;
    case RankBy::Sortino:
      figure = WorstReturn(row, &Returns::sortino);
      break;
    case RankBy::Cagr:
      figure = WorstReturn(row, &Returns::cagr);
      break;
    case RankBy::Calmar:
      figure = WorstReturn(row, &Returns::calmar);
      break;
  }
  return figure && std::isnan(*figure) ? std::nullopt : figure;
}

void RankSweep(SweepTable& table) {
  std::vector<SweepRow>& rows = table.rows;
  const RankBy by = table.ranking.by;
  // Done before any row is left out, so a row with too few orders still counts as a neighbour of
  // others.
  if (table.ranking.neighbours) {
    // Rows by combination, to find a neighbour by its index in the grid.
    std::vector<std::pair<std::uint64_t, std::optional<double>>> figures;
    figures.reserve(rows.size());
    for (const SweepRow& row : rows) {
      figures.emplace_back(row.combination, RankFigure(row, by));
    }
    std::sort(figures.begin(), figures.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (SweepRow& row : rows) {
      std::vector<std::optional<double>> around;
      std::uint64_t stride = 1;  // of the axis in the combination's index
      // The index is taken apart with the last axis changing fastest. With axes of 3 and 4 values,
      // combination 7 is at 3 on the last and at 1 on the first; its neighbours are 6, 3 and 11.
      std::uint64_t rest = row.combination;
      for (std::size_t a = table.axes.size(); a-- > 0;) {
        const std::uint64_t n = table.axes[a].values.size();
        const std::uint64_t at = rest % n;
        rest /= n;
        for (const bool up : {false, true}) {
          // At the end of an axis a step would land on another value of the axis before it: in
          // that example 7 + 1 is the first value of the next group.
          if (up ? at + 1 == n : at == 0) {
            continue;
          }
          const std::uint64_t next = up ? row.combination + stride : row.combination - stride;
          const auto found = std::lower_bound(figures.begin(), figures.end(), next,
                                              [](const auto& entry, std::uint64_t combination) {
                                                return entry.first < combination;
                                              });
          // A neighbour that was not replayed, as happens with draws, is not counted. One replayed
          // without a figure is, and sorts last.
          if (found != figures.end() && found->first == next) {
            around.push_back(found->second);
          }
        }
        stride *= n;
      }
      std::stable_sort(around.begin(), around.end(),
                       [by](const auto& a, const auto& b) { return Before(a, b, by); });
      row.neighbours = Neighbours{};
      row.neighbours.count = around.size();
      if (!around.empty()) {
        // The list is sorted best first, so its back is the worst. Of an even number the median is
        // the worse of the middle two: the third of four.
        row.neighbours.worst = around.back();
        row.neighbours.median = around[around.size() / 2];
      }
    }
  }
  table.leftOut = 0;
  if (table.ranking.minOrders > 0) {
    const std::size_t before = rows.size();
    // One path with too few orders is enough: with a minimum of 30, paths of 45 and 28 orders drop
    // the row.
    std::erase_if(rows,
                  [&](const SweepRow& row) { return FewestOrders(row) < table.ranking.minOrders; });
    table.leftOut = before - rows.size();
  }
  // The figures are worked out once, after the erasing, so that their indices match the rows that
  // remain.
  std::vector<std::optional<double>> figure(rows.size());
  std::vector<std::size_t> order(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    figure[r] = RankFigure(rows[r], by);
    order[r] = r;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (Before(figure[a], figure[b], by)) {
      return true;
    }
    if (Before(figure[b], figure[a], by)) {
      return false;
    }
    // Makes the result independent of the order the rows came in, which std::sort would not keep
    // for ties; joined parts rely on this to rank as one process would.
    return rows[a].combination < rows[b].combination;
  });
  std::vector<SweepRow> ranked;
  ranked.reserve(rows.size());
  for (const std::size_t r : order) {
    ranked.push_back(std::move(rows[r]));
  }
  rows = std::move(ranked);
}
}  // namespace tarnvex::replay
