// A part of a sweep field by field: the one list that the part's writer,
// its digest and its reader go by, so that the three cannot drift apart.
#pragma once

#include <tarnvex/replay/results.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace tarnvex::replay {

// The format of a part; a part of another format is refused. Format 2
// added the digest, format 3 named the figures as every other output does,
// format 4 added the SQN, format 5 the orders not opened for max open and
// the drawdown marked to market.
inline constexpr int kPartFormat = 5;

// What a part may hold, so that no file makes merge hold more than a sweep
// could have written: no more rows than a sweep replays, no more figures
// in a row than five paths have, and besides the rows no more values than
// the axes of the largest grid (three axes of kMostCombinations values),
// the combinations a front kept of it and the few other fields.
inline constexpr std::size_t kMostPaths = std::size(kAllPaths);
inline constexpr std::size_t kMostOtherValues = 4 * kMostCombinations + 1024;

// The short names of the close reasons a part holds. The exits by time
// are left out: no output of a sweep shows the rows by reason, and the
// format stays as it was.
struct ReasonKey {
  CloseReason reason;
  const char* key;
};
inline constexpr ReasonKey kReasonKeys[] = {{CloseReason::StopLoss, "stop_loss"},
                                            {CloseReason::TakeProfit, "take_profit"},
                                            {CloseReason::StealthClose, "stealth_close"},
                                            {CloseReason::SafeClose, "safe_close"},
                                            {CloseReason::EndOfData, "end_of_data"}};

// Every figure of one path of a row, in the order a part lists them: the
// writer, the digest and the reader visit the same fields. The figures go
// by the names of the table of figures (every one not in money), then come
// the counts and totals of the statistics that no output shows apart.
template <typename Visit>
void VisitFigures(Summary& summary, Statistics& s, Visit&& visit) {
  visit("orders", summary.orders);
  visit("not_opened", summary.notOpened);
  visit("not_opened_max_open", summary.notOpenedMaxOpen);
  visit("wins", summary.wins);
  visit("losses", summary.losses);
  visit("flat", summary.flat);
  visit("total_points", summary.totalPoints);
  visit("average_points", summary.averagePoints);
  visit("largest_loss", summary.largestLoss);
  visit("time_in_trade_seconds", summary.timeInTrade);
  visit("average_time_in_trade_seconds", summary.averageTimeInTrade);
  visit("win_rate", s.winRate);
  visit("profit_factor", s.profitFactor);
  visit("expectancy_points", s.expectancy);
  visit("gross_profit_points", s.grossProfit);
  visit("gross_loss_points", s.grossLoss);
  visit("average_win_points", s.averageWin);
  visit("average_loss_points", s.averageLoss);
  visit("largest_win_points", s.largestWin);
  visit("largest_loss_points", s.largestLoss);
  visit("max_drawdown_points", s.maxDrawdown.points);
  visit("max_drawdown_start", s.maxDrawdown.start);
  visit("max_drawdown_end", s.maxDrawdown.end);
  // Every row of a sweep has one.
  Drawdown& mtm = s.maxDrawdownMtm ? *s.maxDrawdownMtm : s.maxDrawdownMtm.emplace();
  visit("max_drawdown_mtm_points", mtm.points);
  visit("max_drawdown_mtm_start", mtm.start);
  visit("max_drawdown_mtm_end", mtm.end);
  // None in a part: a sweep in parts takes no balance.
  visit("sharpe", s.returns.sharpe);
  visit("sortino", s.returns.sortino);
  visit("cagr", s.returns.cagr);
  visit("calmar", s.returns.calmar);
  visit("longest_losing_run", s.longestLosingRun);
  visit("recovery_factor", s.recoveryFactor);
  visit("exposure", s.exposure);
  visit("longest_in_trade_seconds", s.longestInTrade);
  visit("refusals", s.refusals);
  visit("commission_points", s.commission);
  visit("sqn", s.sqn);
  visit("statistics_orders", s.orders);
  visit("statistics_wins", s.wins);
  visit("statistics_losses", s.losses);
  visit("statistics_flat", s.flat);
  visit("statistics_total", s.total);
  s.byReason.resize(std::size(kCloseReasons));
  for (std::size_t k = 0; k < std::size(kCloseReasons); ++k) {
    s.byReason[k].reason = kCloseReasons[k];
  }
  for (const ReasonKey& named : kReasonKeys) {
    ReasonRow& row = *std::find_if(s.byReason.begin(), s.byReason.end(),
                                   [&](const ReasonRow& r) { return r.reason == named.reason; });
    const std::string key = named.key;
    visit((key + "_orders").c_str(), row.orders);
    visit((key + "_total").c_str(), row.total);
    visit((key + "_average").c_str(), row.average);
  }
}

// The names of the fields of VisitFigures, in its order.
std::vector<std::string> PartFieldNames();

// A double as JSON that reads back as the same double: infinities and NaN
// as strings, and a negative zero with a fraction (a bare -0 would read
// back as the integer 0).
std::string PartNumber(double value);

// A hash of everything a part says (its place, the sweep it belongs to,
// its shape and every figure of every row), each double as the part writes
// it: a part whose number, rows or figures were changed no longer matches
// its digest. It guards against edits and mix-ups, not against someone
// who recomputes it; merge checks the rows against the sweep besides.
std::string PartDigest(const SweepPart& part);

}  // namespace tarnvex::replay
