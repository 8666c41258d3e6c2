#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cstdio>

#include "analysis/ranking.h"
#include "output/ranking_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// How the ranking names its figure in the table's heading.
std::string RankedBy(RankBy by, bool paths) {
  switch (by) {
    case RankBy::Total:
      return paths ? "; ranked by the lowest total over the paths" : "; ranked by total points";
    case RankBy::ProfitFactor:
      return paths ? "; ranked by the lowest profit factor over the paths"
                   : "; ranked by profit factor";
    case RankBy::Expectancy:
      return paths ? "; ranked by the lowest expectancy over the paths" : "; ranked by expectancy";
    case RankBy::Drawdown:
      return paths ? "; ranked by the deepest drawdown over the paths, the smallest first"
                   : "; ranked by drawdown, the smallest first";
    case RankBy::Recovery:
      return paths ? "; ranked by the lowest recovery factor over the paths"
                   : "; ranked by recovery factor";
    case RankBy::WinRate:
      return paths ? "; ranked by the lowest win rate over the paths" : "; ranked by win rate";
    case RankBy::Sqn:
      return paths ? "; ranked by the lowest SQN over the paths" : "; ranked by SQN";
    case RankBy::DrawdownMtm:
      return paths ? "; ranked by the deepest MTM drawdown over the paths, the smallest first"
                   : "; ranked by MTM drawdown, the smallest first";
    case RankBy::Sharpe:
    case RankBy::Sortino:
    case RankBy::Cagr:
    case RankBy::Calmar:
      return std::string(paths ? "; ranked by the lowest " : "; ranked by ") + RankByTitle(by) +
             (paths ? " over the paths" : "");
  }
  return "";
}

}  // namespace

void WriteText(std::ostream& out, const SweepTable& table, std::size_t shown) {
  const std::vector<SweepAxis>& axes = table.axes;
  const SweepLayout& layout = table.layout;
  const std::vector<SweepRow>& rows = table.rows;
  // The currency is the trader's text: printed escaped, as every echo.
  MoneyUnit money = table.money;
  money.currency = QuoteName(money.currency);
  const RankBy by = table.ranking.by;
  const bool paths = layout.Runs() > 1;
  out << "Sweep: " << table.replayed << " combinations";
  if (table.seed) {
    out << " drawn at random from " << table.grid << " (seed " << *table.seed << ")";
  }
  if (layout.bars) {
    out << ", path" << (paths ? "s" : "");
    for (Path path : layout.paths) {
      out << " " << PathName(path);
    }
  }
  if (table.ranking.minOrders > 0) {
    out << ", " << table.leftOut << " left out with fewer than " << table.ranking.minOrders
        << " orders";
  }
  out << RankedBy(by, paths) << "\n  " << Pad("rank", 6);
  for (const SweepAxis& axis : axes) {
    out << Pad(axis.setting->name,
               std::max<std::size_t>(12, std::string(axis.setting->name).size() + 2));
  }
  out << Pad(paths ? "lowest" : "total", 11) << Pad("won/lost", 10) << Pad("largest loss", 14);
  if (paths) {
    out << Pad("highest", 11) << Pad("spread", 9);
  }
  // With several paths, each figure is the worst over them.
  out << Pad("win rate", 10) << Pad("PF", 10) << Pad("drawdown", 11);
  if (money.pointValue) {
    out << Pad("drawdown " + (money.currency.empty() ? std::string("money") : money.currency), 16);
  }
  out << Pad("recovery", 10);
  if (by == RankBy::Expectancy) {
    out << Pad("expectancy", 12);
  }
  if (by == RankBy::Sqn) {
    out << Pad("SQN", 10);
  }
  const bool returns = by == RankBy::DrawdownMtm || by == RankBy::Sharpe || by == RankBy::Sortino ||
                       by == RankBy::Cagr || by == RankBy::Calmar;
  if (returns) {
    out << Pad(RankByTitle(by), 14);
  }
  if (table.ranking.neighbours) {
    out << Pad("neighbours: worst, median", 27);
  }
  out << "\n";
  for (std::size_t r = 0; r < rows.size() && r < shown; ++r) {
    const SweepRow& row = rows[r];
    out << "  " << Pad(std::to_string(r + 1), 6);
    for (std::size_t a = 0; a < axes.size(); ++a) {
      out << Pad(Exact(row.values[a]),
                 std::max<std::size_t>(12, std::string(axes[a].setting->name).size() + 2));
    }
    std::size_t wins = 0;
    std::size_t losses = 0;
    double largest = 0;
    for (const Summary& s : row.perPath) {
      wins = std::max(wins, s.wins);
      losses = std::max(losses, s.losses);
      largest = std::min(largest, s.largestLoss);
    }
    const Summary& first = row.perPath.front();
    out << Pad(Points(row.rankKey), 11)
        << Pad(paths ? "-" : std::to_string(first.wins) + "/" + std::to_string(first.losses), 10)
        << Pad(largest <= -Epsilon ? Points(largest) : "none", 14);
    if (paths) {
      char spread[32];
      std::snprintf(spread, sizeof spread, "%.1f", Highest(row) - Lowest(row));
      out << Pad(Points(Highest(row)), 11) << Pad(spread, 9);
    }
    char drawdown[32];
    std::snprintf(drawdown, sizeof drawdown, "%.1f", DeepestDrawdown(row));
    out << Pad(Percent(Worst(row, &Statistics::winRate)), 10)
        << Pad(Ratio(Worst(row, &Statistics::profitFactor)), 10) << Pad(drawdown, 11);
    if (const auto inMoney = Money(DeepestDrawdown(row), money)) {
      out << Pad(MoneySize(*inMoney, {}), 16);
    }
    out << Pad(Ratio(Worst(row, &Statistics::recoveryFactor)), 10);
    if (by == RankBy::Expectancy) {
      out << Pad(RankFigureText(by, RankFigure(row, by)), 12);
    }
    if (by == RankBy::Sqn) {
      out << Pad(RankFigureText(by, RankFigure(row, by)), 10);
    }
    if (returns) {
      out << Pad(RankFigureText(by, RankFigure(row, by)), 14);
    }
    if (table.ranking.neighbours) {
      const Neighbours& around = row.neighbours;
      out << Pad(around.count == 0
                     ? "none"
                     : RankFigureText(by, around.worst) + ", " + RankFigureText(by, around.median) +
                           " (" + std::to_string(around.count) + ")",
                 27);
    }
    out << (paths && SignChanges(row) ? "SIGN CHANGES" : "") << "\n";
  }
  if (rows.size() > shown) {
    out << "  ... " << rows.size() - shown << " more (--top N shows more, --csv FILE writes all)\n";
  }
}
}  // namespace tarnvex::replay
