#include "output/ranking_text.h"

#include <cstdio>

#include "util/numbers.h"

namespace tarnvex::replay {

std::string RankFigureText(RankBy by, const std::optional<double>& figure) {
  switch (by) {
    case RankBy::Total:
    case RankBy::Expectancy:
      return figure ? Points(*figure) : "none";
    case RankBy::ProfitFactor:
    case RankBy::Recovery:
    case RankBy::Sqn:
    case RankBy::Sharpe:
    case RankBy::Sortino:
    case RankBy::Calmar:
      return Ratio(figure);
    case RankBy::Cagr:
    case RankBy::WinRate:
      return Percent(figure);
    case RankBy::Drawdown:
    case RankBy::DrawdownMtm:
      if (figure) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", *figure);
        return text;
      }
      return "none";
  }
  return "";
}

const char* RankByTitle(RankBy by) {
  switch (by) {
    case RankBy::Total:
      return "total points";
    case RankBy::ProfitFactor:
      return "profit factor";
    case RankBy::Expectancy:
      return "expectancy";
    case RankBy::Drawdown:
      return "drawdown";
    case RankBy::Recovery:
      return "recovery factor";
    case RankBy::WinRate:
      return "win rate";
    case RankBy::Sqn:
      return "SQN";
    case RankBy::DrawdownMtm:
      return "MTM drawdown";
    case RankBy::Sharpe:
      return "Sharpe";
    case RankBy::Sortino:
      return "Sortino";
    case RankBy::Cagr:
      return "CAGR";
    case RankBy::Calmar:
      return "Calmar";
  }
  return "?";
}
}  // namespace tarnvex::replay
