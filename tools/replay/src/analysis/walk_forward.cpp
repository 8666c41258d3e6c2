#include "analysis/walk_forward.h"

#include <date/date.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "input/times/time_text.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

constexpr double kDay = 86400;
// More folds than this is a mistake in the request, not an analysis.
constexpr std::size_t kMostFolds = 10000;
// The longest duration, in its unit: far beyond the 136 years of the
// 32-bit clock.
constexpr int kMostUnits = 100000;

std::string DayText(std::int64_t day) {
  return FormatTime(static_cast<double>(day) * kDay).substr(0, 10);
}

// The days [from, to) as the first and the last day.
std::string WindowText(double from, double to) {
  const auto first = static_cast<std::int64_t>(std::floor(from / kDay));
  const auto last = static_cast<std::int64_t>(std::floor(to / kDay)) - 1;
  return first == last ? DayText(first) : DayText(first) + " to " + DayText(last);
}

std::string Days(std::int64_t days) {
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

Duration ParseDuration(const std::string& part, const std::string& request) {
  const auto bad = [&](const std::string& problem) {
    return std::invalid_argument("--walk-forward " + QuoteInput(request) + ": " + problem);
  };
  if (part.size() < 2) {
    throw bad(QuoteInput(part) +
              " is not a duration: a whole number and d (days), w (weeks) or m (months), e.g. "
              "90d");
  }
  int count = 0;
  const char* end = part.data() + part.size() - 1;
  const auto result = std::from_chars(part.data(), end, count);
  const char unit = part.back();
  if (result.ec != std::errc() || result.ptr != end ||
      (unit != 'd' && unit != 'w' && unit != 'm')) {
    throw bad(QuoteInput(part) +
              " is not a duration: a whole number and d (days), w (weeks) or m (months), e.g. "
              "90d");
  }
  if (count < 1 || count > kMostUnits) {
    throw bad(QuoteInput(part) + ": give 1 to " + std::to_string(kMostUnits));
  }
  Duration duration;
  duration.text = part;
  if (unit == 'm') {
    duration.months = count;
  } else {
    duration.days = unit == 'w' ? 7 * count : count;
  }
  return duration;
}

// The first day moved by months of the calendar, then by days.
std::int64_t Boundary(std::int64_t first, std::int64_t months, std::int64_t days) {
  date::year_month_day ymd{date::sys_days{date::days{first}}};
  ymd += date::months{months};
  if (!ymd.ok()) {
    ymd = ymd.year() / ymd.month() / date::last;
  }
  return date::sys_days{ymd}.time_since_epoch().count() + days;
}

// A window's replay of one combination, as a row to rank.
SweepRow WindowRow(std::uint64_t combination, const std::vector<SweepAxis>& axes,
                   const RunResult& run) {
  SweepRow row{combination, CombinationValues(axes, combination), {run.summary}, {}, 0};
  row.statistics.push_back(ComputeStatistics(run.orders, run.span));
  row.rankKey = run.summary.totalPoints;
  return row;
}

WindowResult ResultOf(const SweepRow& row, RankBy by) {
  return WindowResult{row.perPath.front(), row.statistics.front(), RankFigure(row, by)};
}

std::optional<double> PerDay(double total, double days) {
  return days > 0 ? std::optional<double>(total / days) : std::nullopt;
}

std::string JsonTimeText(double time) { return "\"" + FormatIsoTime(time) + "\""; }

std::string SettingsJson(const WalkForwardResult& r, const FoldResult& fold) {
  if (!fold.chosen) {
    return "null";
  }
  const std::vector<double> values = CombinationValues(r.axes, r.combinations[*fold.chosen]);
  std::string out = "{";
  for (std::size_t a = 0; a < r.axes.size(); ++a) {
    out +=
        (a == 0 ? "\"" : ", \"") + std::string(r.axes[a].setting->name) + "\": " + Exact(values[a]);
  }
  return out + "}";
}

std::string WindowJson(const WindowResult& w, const MoneyUnit& money) {
  return "{\"orders\": " + std::to_string(w.summary.orders) +
         ", \"total_points\": " + Exact(w.summary.totalPoints) +
         ", \"figure\": " + JsonFigure(w.figure) + ", " + StatisticsJson(w.statistics, money) + "}";
}

std::string CsvName(RankBy by) {
  std::string name = RankByName(by);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

WalkForwardRequest ParseWalkForward(const std::string& text, bool anchored) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) {
      break;
    }
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) {
    throw std::invalid_argument("--walk-forward " + QuoteInput(text) +
                                ": expected TRAIN:TEST or TRAIN:TEST:STEP, e.g. 90d:30d");
  }
  WalkForwardRequest request;
  request.text = text;
  request.anchored = anchored;
  request.train = ParseDuration(parts[0], text);
  request.test = ParseDuration(parts[1], text);
  request.step = parts.size() == 3 ? ParseDuration(parts[2], text) : request.test;
  return request;
}

std::vector<Fold> PlanFolds(const WalkForwardRequest& request, const PriceCalendar& calendar) {
  const auto bad = [&](const std::string& problem) {
    return std::invalid_argument("--walk-forward " + QuoteInput(request.text) + ": " + problem);
  };
  if (calendar.days.empty()) {
    throw bad("the price file holds no prices");
  }
  const std::int64_t first = calendar.days.front();
  const std::int64_t end = calendar.days.back() + 1;  // the midnight after the last price
  // Fold i's training window, its test window's start and end.
  const auto windows = [&](std::int64_t i) {
    const std::int64_t months = i * request.step.months;
    const std::int64_t shift = i * request.step.days;
    return std::array<std::int64_t, 4>{
        request.anchored ? first : Boundary(first, months, shift),
        Boundary(first, months + request.train.months, shift + request.train.days),
        Boundary(first, months + request.train.months, shift + request.train.days),
        Boundary(first, months + request.train.months + request.test.months,
                 shift + request.train.days + request.test.days)};
  };
  if (windows(1)[2] < windows(0)[3]) {
    throw bad("the step " + request.step.text + " is shorter than the test window " +
              request.test.text + ": the test windows would overlap and count orders twice");
  }
  std::vector<std::array<std::int64_t, 4>> days;  // train from and to, test from and to
  for (std::int64_t i = 0;; ++i) {
    const auto [trainFrom, trainTo, testFrom, testTo] = windows(i);
    if (testTo > end) {
      if (i == 0) {
        throw bad("a fold takes " + Days(testTo - first) + " from " + DayText(first) +
                  ", more than the price file's " + Days(end - first) + " (" + DayText(first) +
                  " to " + DayText(end - 1) + ")");
      }
      break;
    }
    days.push_back({trainFrom, trainTo, testFrom, testTo});
    if (days.size() > kMostFolds) {
      throw bad("more than " + std::to_string(kMostFolds) + " folds");
    }
  }
  const auto holds = [&](std::int64_t from, std::int64_t to) {
    const auto at = std::lower_bound(calendar.days.begin(), calendar.days.end(), from);
    return at != calendar.days.end() && *at < to;
  };
  std::vector<Fold> folds;
  for (std::size_t f = 0; f < days.size(); ++f) {
    const auto& [trainFrom, trainTo, testFrom, testTo] = days[f];
    const Fold fold{static_cast<double>(trainFrom) * kDay, static_cast<double>(trainTo) * kDay,
                    static_cast<double>(testFrom) * kDay, static_cast<double>(testTo) * kDay};
    if (!holds(trainFrom, trainTo)) {
      throw bad("the training window of fold " + std::to_string(f + 1) + " (" +
                WindowText(fold.trainFrom, fold.trainTo) + ") holds no prices");
    }
    if (!holds(testFrom, testTo)) {
      throw bad("the test window of fold " + std::to_string(f + 1) + " (" +
                WindowText(fold.testFrom, fold.testTo) + ") holds no prices");
    }
    folds.push_back(fold);
  }
  return folds;
}

WalkForwardResult RunWalkForward(const WalkForwardRequest& request, const std::vector<Fold>& folds,
                                 const Settings& base, const std::vector<SweepAxis>& axes,
                                 std::span<const std::uint64_t> combinations, Path path,
                                 std::span<const OrderRequest> orders, PriceReader& reader,
                                 ThreadPool& pool, const EngineOptions& options,
                                 const Ranking& ranking, const MoneyUnit& money) {
  WalkForwardResult result;
  result.request = request;
  result.axes = axes;
  result.combinations.assign(combinations.begin(), combinations.end());
  result.ranking = ranking;
  result.money = money;
  const std::size_t count = combinations.size();
  // Every combination on every training and every test window, in one
  // reading of the file: fold by fold, combination by combination, the
  // training window first.
  std::vector<ReplayRequest> requests;
  requests.reserve(folds.size() * count * 2);
  for (const Fold& fold : folds) {
    for (const std::uint64_t combination : combinations) {
      const Settings settings = CombinationSettings(base, axes, combination);
      requests.push_back({settings, path, ReplayWindow{fold.trainFrom, fold.trainTo, true}});
      requests.push_back({settings, path, ReplayWindow{fold.testFrom, fold.testTo, false}});
    }
  }
  std::vector<RunResult> runs = RunReplays(reader, pool, orders, requests, options);
  const auto indexOf = [&](std::uint64_t combination) {
    return static_cast<std::size_t>(
        std::lower_bound(combinations.begin(), combinations.end(), combination) -
        combinations.begin());
  };
  std::vector<OrderResult> stitched;
  std::vector<std::size_t> foldOf;
  std::vector<std::size_t> numberOf;
  TimeSpan span;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    FoldResult fold;
    fold.fold = folds[f];
    SweepResults training;
    SweepResults testing;
    training.axes = testing.axes = axes;
    training.ranking = Ranking{ranking.by, ranking.minOrders, false};
    testing.ranking = Ranking{ranking.by, 0, false};
    for (std::size_t c = 0; c < count; ++c) {
      const std::size_t r = (f * count + c) * 2;
      training.rows.push_back(WindowRow(combinations[c], axes, runs[r]));
      testing.rows.push_back(WindowRow(combinations[c], axes, runs[r + 1]));
    }
    const std::vector<SweepRow> tested = testing.rows;
    RankSweep(training);
    RankSweep(testing);
    if (!training.rows.empty()) {
      const std::size_t chosen = indexOf(training.rows.front().combination);
      fold.chosen = chosen;
      fold.inSample = ResultOf(training.rows.front(), ranking.by);
      fold.outOfSample = ResultOf(tested[chosen], ranking.by);
      for (std::size_t place = 0; place < testing.rows.size(); ++place) {
        if (testing.rows[place].combination == combinations[chosen]) {
          fold.outOfSampleRank = place + 1;
        }
      }
      RunResult& test = runs[(f * count + chosen) * 2 + 1];
      fold.orders = std::move(test.orders);
      fold.numbers = std::move(test.numbers);
      if (test.span.first) {
        span.See(*test.span.first);
        span.See(*test.span.last);
      }
      for (std::size_t i = 0; i < fold.orders.size(); ++i) {
        stitched.push_back(fold.orders[i]);
        foldOf.push_back(f);
        numberOf.push_back(fold.numbers[i]);
      }
      // A change is counted between two folds that both chose.
      if (!result.folds.empty() && result.folds.back().chosen &&
          *result.folds.back().chosen != chosen) {
        fold.changed = true;
        ++result.changes;
      }
      result.trainDays += (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
      result.testDays += (fold.fold.testTo - fold.fold.testFrom) / kDay;
      result.inSampleTotal += fold.inSample.summary.totalPoints;
    }
    result.folds.push_back(std::move(fold));
  }
  result.stitched = ComputeStatistics(stitched, span);
  for (const EquityPoint& point : EquityCurve(stitched)) {
    result.equity.push_back(EquityRow{point.time, foldOf[point.order], numberOf[point.order],
                                      point.profit, point.cumulative, point.drawdown});
  }
  result.inSamplePerDay = PerDay(result.inSampleTotal, result.trainDays);
  result.outOfSamplePerDay = PerDay(result.stitched.total, result.testDays);
  if (result.inSamplePerDay && result.outOfSamplePerDay &&
      std::fabs(*result.inSamplePerDay) >= Epsilon) {
    result.efficiency = *result.outOfSamplePerDay / *result.inSamplePerDay;
    if (*result.efficiency == 0) {
      result.efficiency = 0.0;  // no sign for nothing at all
    }
  }
  return result;
}

void PrintWalkForward(std::ostream& out, const WalkForwardResult& r) {
  const RankBy by = r.ranking.by;
  const auto chosen = static_cast<std::size_t>(
      std::count_if(r.folds.begin(), r.folds.end(), [](const FoldResult& f) { return f.chosen; }));
  out << "Walk-forward: " << r.folds.size() << (r.folds.size() == 1 ? " fold" : " folds")
      << ", training " << r.request.train.text << (r.request.anchored ? " (anchored)" : "")
      << ", test " << r.request.test.text << ", step " << r.request.step.text << "; "
      << r.combinations.size() << (r.combinations.size() == 1 ? " combination" : " combinations")
      << " chosen by " << RankByTitle(by);
  if (r.ranking.minOrders > 0) {
    out << " among those with at least " << r.ranking.minOrders << " orders";
  }
  out << "\n  " << Pad("fold", 6) << Pad("training", 26) << Pad("test", 26);
  const auto width = [&](std::size_t a) {
    return std::max<std::size_t>(12, std::string(r.axes[a].setting->name).size() + 2);
  };
  for (std::size_t a = 0; a < r.axes.size(); ++a) {
    out << Pad(r.axes[a].setting->name, width(a));
  }
  out << Pad("in sample", 16) << Pad("per day", 10) << Pad("out of sample", 16)
      << Pad("per day", 10) << Pad("OOS rank", 10);
  if (by != RankBy::Total) {
    out << Pad(std::string("IS ") + RankByTitle(by), 20)
        << Pad(std::string("OOS ") + RankByTitle(by), 20);
  }
  out << "\n";
  for (std::size_t f = 0; f < r.folds.size(); ++f) {
    const FoldResult& fold = r.folds[f];
    out << "  " << Pad(std::to_string(f + 1), 6)
        << Pad(WindowText(fold.fold.trainFrom, fold.fold.trainTo), 26)
        << Pad(WindowText(fold.fold.testFrom, fold.fold.testTo), 26);
    if (!fold.chosen) {
      out << "no combination with " << r.ranking.minOrders << " orders to choose\n";
      continue;
    }
    const std::vector<double> values = CombinationValues(r.axes, r.combinations[*fold.chosen]);
    for (std::size_t a = 0; a < r.axes.size(); ++a) {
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
                   std::to_string(r.combinations.size()),
               10);
    if (by != RankBy::Total) {
      out << Pad(RankFigureText(by, fold.inSample.figure), 20)
          << Pad(RankFigureText(by, fold.outOfSample.figure), 20);
    }
    out << (fold.changed ? "changed" : "") << "\n";
  }
  const Statistics& s = r.stitched;
  char drawdown[32];
  std::snprintf(drawdown, sizeof drawdown, "%.1f", s.maxDrawdown.points);
  out << "Out of sample, the test windows stitched: " << s.orders
      << (s.orders == 1 ? " order" : " orders") << ", total " << Points(s.total)
      << ", max drawdown " << drawdown << ", win rate " << Percent(s.winRate) << ", profit factor "
      << Ratio(s.profitFactor) << "\n";
  if (const auto inMoney = Money(s.total, r.money)) {
    out << "  in money: total " << MoneyText(*inMoney, r.money.currency) << ", max drawdown "
        << MoneySize(*Money(s.maxDrawdown.points, r.money), r.money.currency) << "\n";
  }
  out << "Per day: " << (r.outOfSamplePerDay ? Points(*r.outOfSamplePerDay) : "none")
      << " out of sample against " << (r.inSamplePerDay ? Points(*r.inSamplePerDay) : "none")
      << " in sample";
  if (r.efficiency) {
    out << " (" << Ratio(r.efficiency) << " of it)";
  }
  out << "\nThe choice changed " << r.changes << (r.changes == 1 ? " time" : " times") << " in "
      << chosen << (chosen == 1 ? " fold" : " folds");
  if (chosen < r.folds.size()) {
    out << " (" << r.folds.size() - chosen << " chose none)";
  }
  out << ".\n";
}

void WriteWalkForwardJson(std::ostream& out, const WalkForwardResult& r) {
  out << "{\n  \"walk_forward\": {\"train\": \"" << r.request.train.text << R"(", "test": ")"
      << r.request.test.text << R"(", "step": ")" << r.request.step.text << R"(", "anchored": )"
      << (r.request.anchored ? "true" : "false") << R"(, "ranked_by": ")"
      << RankByName(r.ranking.by) << R"(", "min_orders": )" << r.ranking.minOrders
      << ", \"combinations\": " << r.combinations.size() << "},\n  \"folds\": [";
  for (std::size_t f = 0; f < r.folds.size(); ++f) {
    const FoldResult& fold = r.folds[f];
    out << (f == 0 ? "" : ",") << "\n    {\"fold\": " << f + 1
        << ", \"train_from\": " << JsonTimeText(fold.fold.trainFrom)
        << ", \"train_to\": " << JsonTimeText(fold.fold.trainTo)
        << ", \"test_from\": " << JsonTimeText(fold.fold.testFrom)
        << ", \"test_to\": " << JsonTimeText(fold.fold.testTo)
        << ", \"settings\": " << SettingsJson(r, fold);
    if (fold.chosen) {
      const double trainDays = (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
      const double testDays = (fold.fold.testTo - fold.fold.testFrom) / kDay;
      out << ",\n     \"in_sample\": " << WindowJson(fold.inSample, r.money)
          << ",\n     \"out_of_sample\": " << WindowJson(fold.outOfSample, r.money)
          << ",\n     \"out_of_sample_rank\": " << fold.outOfSampleRank
          << ", \"in_sample_per_day\": " << Exact(fold.inSample.summary.totalPoints / trainDays)
          << ", \"out_of_sample_per_day\": "
          << Exact(fold.outOfSample.summary.totalPoints / testDays)
          << ", \"choice_changed\": " << (fold.changed ? "true" : "false");
    }
    out << "}";
  }
  out << "\n  ],\n  \"out_of_sample\": {\"orders\": " << r.stitched.orders
      << ", \"total_points\": " << Exact(r.stitched.total) << ", "
      << StatisticsJson(r.stitched, r.money)
      << ",\n    \"in_sample_total_points\": " << Exact(r.inSampleTotal)
      << ", \"training_days\": " << Exact(r.trainDays) << ", \"test_days\": " << Exact(r.testDays)
      << ", \"in_sample_per_day\": " << JsonFigure(r.inSamplePerDay)
      << ", \"out_of_sample_per_day\": " << JsonFigure(r.outOfSamplePerDay)
      << ", \"efficiency\": " << JsonFigure(r.efficiency) << ", \"choice_changes\": " << r.changes
      << ",\n    \"equity\": [";
  for (std::size_t e = 0; e < r.equity.size(); ++e) {
    const EquityRow& row = r.equity[e];
    out << (e == 0 ? "" : ",") << "\n      {\"time\": " << JsonTimeText(row.time)
        << ", \"fold\": " << row.fold + 1 << ", \"order\": " << row.order + 1
        << ", \"profit_points\": " << Exact(row.profit)
        << ", \"cumulative_points\": " << Exact(row.cumulative)
        << ", \"drawdown_points\": " << Exact(row.drawdown) << "}";
  }
  out << "\n    ]}\n}\n";
}

void WriteWalkForwardCsv(std::ostream& out, const WalkForwardResult& r) {
  const bool figures = r.ranking.by != RankBy::Total;
  out << "kind,fold,train_from,train_to,test_from,test_to";
  for (const SweepAxis& axis : r.axes) {
    out << ',' << axis.setting->name;
  }
  out << ",in_sample_orders,in_sample_total,in_sample_per_day,out_of_sample_orders,"
         "out_of_sample_total,out_of_sample_per_day,out_of_sample_rank,out_of_sample_drawdown,"
         "choice_changed";
  if (figures) {
    out << ",in_sample_" << CsvName(r.ranking.by) << ",out_of_sample_" << CsvName(r.ranking.by);
  }
  out << ",time,order,profit_points,cumulative_points,drawdown_points\n";
  const std::string noAxes(r.axes.size(), ',');
  for (std::size_t f = 0; f < r.folds.size(); ++f) {
    const FoldResult& fold = r.folds[f];
    out << "fold," << f + 1 << ',' << FormatIsoTime(fold.fold.trainFrom) << ','
        << FormatIsoTime(fold.fold.trainTo) << ',' << FormatIsoTime(fold.fold.testFrom) << ','
        << FormatIsoTime(fold.fold.testTo);
    if (!fold.chosen) {
      out << noAxes << ",,,,,,,,," << (figures ? ",," : "") << ",,,,,\n";
      continue;
    }
    for (const double value : CombinationValues(r.axes, r.combinations[*fold.chosen])) {
      out << ',' << Exact(value);
    }
    const double trainDays = (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
    const double testDays = (fold.fold.testTo - fold.fold.testFrom) / kDay;
    out << ',' << fold.inSample.summary.orders << ',' << Exact(fold.inSample.summary.totalPoints)
        << ',' << Exact(fold.inSample.summary.totalPoints / trainDays) << ','
        << fold.outOfSample.summary.orders << ',' << Exact(fold.outOfSample.summary.totalPoints)
        << ',' << Exact(fold.outOfSample.summary.totalPoints / testDays) << ','
        << fold.outOfSampleRank << ',' << Exact(fold.outOfSample.statistics.maxDrawdown.points)
        << ',' << (fold.changed ? "yes" : "no");
    if (figures) {
      out << ',' << CsvFigure(fold.inSample.figure) << ',' << CsvFigure(fold.outOfSample.figure);
    }
    out << ",,,,,\n";
  }
  // The stitched test windows: the sums, and the number of changes.
  std::size_t inSampleOrders = 0;
  for (const FoldResult& fold : r.folds) {
    inSampleOrders += fold.chosen ? fold.inSample.summary.orders : 0;
  }
  out << "total,,,,," << noAxes << ',' << inSampleOrders << ',' << Exact(r.inSampleTotal) << ','
      << CsvFigure(r.inSamplePerDay) << ',' << r.stitched.orders << ',' << Exact(r.stitched.total)
      << ',' << CsvFigure(r.outOfSamplePerDay) << ",," << Exact(r.stitched.maxDrawdown.points)
      << ',' << r.changes << (figures ? ",," : "") << ",,,,,\n";
  for (const EquityRow& row : r.equity) {
    out << "equity," << row.fold + 1 << ",,,," << noAxes << ",,,,,,,,," << (figures ? ",," : "")
        << ',' << FormatIsoTime(row.time) << ',' << row.order + 1 << ',' << Exact(row.profit) << ','
        << Exact(row.cumulative) << ',' << Exact(row.drawdown) << '\n';
  }
}

}  // namespace tarnvex::replay
