#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cstdio>

#include "analysis/sweep_grid.h"
#include "analysis/walk_forward.h"
#include "output/ranking_text.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;

}  // namespace

void WriteText(std::ostream& out, const WalkForwardResult& result) {
  const RankBy by = result.ranking.by;
  const auto chosen = static_cast<std::size_t>(std::count_if(
      result.folds.begin(), result.folds.end(), [](const FoldResult& f) { return f.chosen; }));
  const auto skipped = static_cast<std::size_t>(std::count_if(
      result.folds.begin(), result.folds.end(), [](const FoldResult& f) { return f.Skipped(); }));
  out << "Walk-forward: " << result.folds.size() << (result.folds.size() == 1 ? " fold" : " folds");
  if (skipped > 0) {
    out << " (" << skipped << " skipped: windows without prices)";
  }
  out << ", training " << result.request.train.text
      << (result.request.anchored ? " (anchored)" : "") << ", test " << result.request.test.text
      << ", step " << result.request.step.text << "; " << result.combinations.size()
      << (result.combinations.size() == 1 ? " combination" : " combinations") << " chosen by "
      << RankByTitle(by);
  if (result.ranking.minOrders > 0) {
    out << " among those with at least " << result.ranking.minOrders << " orders";
  }
  out << "\n  " << Pad("fold", 6) << Pad("training", 26) << Pad("test", 26);
  const auto width = [&](std::size_t a) {
    return std::max<std::size_t>(12, std::string(result.axes[a].setting->name).size() + 2);
  };
  for (std::size_t a = 0; a < result.axes.size(); ++a) {
    out << Pad(result.axes[a].setting->name, width(a));
  }
  out << Pad("in sample", 16) << Pad("per day", 10) << Pad("out of sample", 16)
      << Pad("per day", 10) << Pad("OOS rank", 10);
  if (by != RankBy::Total) {
    out << Pad(std::string("IS ") + RankByTitle(by), 20)
        << Pad(std::string("OOS ") + RankByTitle(by), 20);
  }
  out << "\n";
  for (std::size_t f = 0; f < result.folds.size(); ++f) {
    const FoldResult& fold = result.folds[f];
    out << "  " << Pad(std::to_string(f + 1), 6)
        << Pad(WindowText(fold.fold.trainFrom, fold.fold.trainTo), 26)
        << Pad(WindowText(fold.fold.testFrom, fold.fold.testTo), 26);
    if (fold.Skipped()) {
      out << "skipped: " << SkippedReason(fold) << "\n";
      continue;
    }
    if (!fold.chosen) {
      out << "no combination with " << result.ranking.minOrders << " orders to choose\n";
      continue;
    }
    const std::vector<double> values =
        CombinationValues(result.axes, result.combinations[*fold.chosen]);
    for (std::size_t a = 0; a < result.axes.size(); ++a) {
      out << Pad(Exact(values[a]), width(a));
    }
    const auto total = [](const WindowResult& w) {
      return Points(w.summary.totalPoints) + " (" + std::to_string(w.summary.orders) + ")";
    };
    const auto perDay = [](const WindowResult& w, double from, double to) {
      return Points(w.summary.totalPoints / ((to - from) / kDay));
    };
    out << Pad(total(fold.inSample), 16)
        << Pad(perDay(fold.inSample, fold.fold.trainFrom, fold.fold.trainTo), 10)
        << Pad(total(fold.outOfSample), 16)
        << Pad(perDay(fold.outOfSample, fold.fold.testFrom, fold.fold.testTo), 10)
        << Pad(std::to_string(fold.outOfSampleRank) + " of " +
                   std::to_string(result.combinations.size()),
               10);
    if (by != RankBy::Total) {
      out << Pad(RankFigureText(by, fold.inSample.figure), 20)
          << Pad(RankFigureText(by, fold.outOfSample.figure), 20);
    }
    out << (fold.changed ? "changed" : "") << "\n";
  }
  const Statistics& s = result.stitched;
  char drawdown[32];
  std::snprintf(drawdown, sizeof drawdown, "%.1f", s.maxDrawdown.points);
  out << "Out of sample, the test windows stitched: " << s.orders
      << (s.orders == 1 ? " order" : " orders") << ", total " << Points(s.total)
      << ", max drawdown " << drawdown << ", win rate " << Percent(s.winRate) << ", profit factor "
      << Ratio(s.profitFactor);
  const double marked = s.maxDrawdownMtm ? s.maxDrawdownMtm->points : 0;
  if (s.maxDrawdownMtm) {
    std::snprintf(drawdown, sizeof drawdown, "%.1f", marked);
    out << ", MTM drawdown " << drawdown;
  }
  out << "\n";
  const MoneyUnit& unit = result.context.money;
  // The currency is the trader's text: printed escaped, as every echo.
  const std::string currency = QuoteName(unit.currency);
  if (const auto inMoney = Money(s.total, unit)) {
    out << "  in money: total " << MoneyText(*inMoney, currency) << ", max drawdown "
        << MoneySize(*Money(s.maxDrawdown.points, unit), currency);
    if (s.maxDrawdownMtm) {
      out << ", MTM drawdown " << MoneySize(*Money(marked, unit), currency);
    }
    out << "\n";
  }
  if (unit.balance) {
    out << "  on a balance of " << MoneySize(*unit.balance, currency) << ": Sharpe "
        << Ratio(s.returns.sharpe) << ", Sortino " << Ratio(s.returns.sortino) << " (daily, x sqrt "
        << Exact(unit.periodsPerYear) << "), CAGR " << Percent(s.returns.cagr) << ", Calmar "
        << Ratio(s.returns.calmar) << "\n";
  }
  out << "Per day: " << (result.outOfSamplePerDay ? Points(*result.outOfSamplePerDay) : "none")
      << " out of sample against "
      << (result.inSamplePerDay ? Points(*result.inSamplePerDay) : "none") << " in sample";
  if (result.efficiency) {
    out << " (" << Ratio(result.efficiency) << " of it)";
  }
  out << "\nThe choice changed " << result.changes << (result.changes == 1 ? " time" : " times")
      << " in " << chosen << (chosen == 1 ? " fold" : " folds");
  if (chosen + skipped < result.folds.size()) {
    out << " (" << result.folds.size() - chosen - skipped << " chose none)";
  }
  out << ".\n";
}
}  // namespace tarnvex::replay
