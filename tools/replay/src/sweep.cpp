/*
 * Turns sweep requests into axes of setting values, replays their combinations and writes the
 * outcome as a table, CSV or JSON. RunSweep expands the axes into a flat list of engine requests,
 * combination by combination and path by path, and folds the results back into rows by the same
 * arithmetic. The three writers number rows by their position in the vector, so RankSweep has to
 * run before them for the rank to follow the totals. A row's values line up with the axes, and its
 * perPath and statistics with the layout's paths, so the writers need the same axes and layout as
 * RunSweep.
 */
#include "sweep.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine.h"
#include "format.h"
#include "input_text.h"
#include "report.h"
#include "time_text.h"

namespace tarnvex::replay {
namespace {

// Limits both the values of one range and the product over the axes. A comma list has no limit of
// its own while it is parsed; CountCombinations catches it later.
constexpr std::size_t kMostCombinations = 1000000;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  // A text of blanks alone leaves first at npos, which substr would answer with an exception, so
  // that case is decided before it.
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Reads one value of the request and checks it against the setting. A flag may be written true or
// false, which become 1 and 0 at once; written as a number it takes the same way as other
// settings. The request is passed along just for the error messages.
double ParseValue(const SettingInfo& setting, const std::string& text, const std::string& request) {
  if (setting.isFlag && (text == "true" || text == "false")) {
    return text == "true" ? 1 : 0;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  // The number has to fill the whole text: for "5x" the reading stops at the x, so result.ptr is
  // short of end and the value is refused.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": " + QuoteInput(text) +
                                " is not a number");
  }
  const std::string problem = CheckSettingValue(setting, value);
  if (!problem.empty()) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": " + problem + " (not " +
                                text + ")");
  }
  return value;
}

// The decimals a number is written with: 2 for 0.25, and for an exponent
// those of the mantissa less the exponent (1 for 1e-1, 4 for 2.5e-3).
int Decimals(const std::string& text) {
  // Without an exponent this is npos, and the substr below then takes the whole text as the
  // mantissa. A flag's "true" or "false" comes through here too: its e is taken for an exponent,
  // no digits follow, and the answer stays 0.
  const auto exponent = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, exponent);
  const auto dot = mantissa.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  if (exponent != std::string::npos) {
    const std::string power = text.substr(exponent + 1);
    int shift = 0;
    // std::from_chars accepts a minus but not a leading plus, so the plus of 1e+3 is stepped over.
    const auto result = std::from_chars(power.data() + (power.starts_with('+') ? 1 : 0),
                                        power.data() + power.size(), shift);
    if (result.ec == std::errc()) {
      // The lower bound serves numbers such as 1e3, where 0 - 3 would be negative; the upper one
      // keeps the power of ten taken from this count within the range of a double.
      decimals = std::clamp(decimals - shift, 0, 300);
    }
  }
  return decimals;
}

// Needs at least one path in the row, since the search starts from the first one's total.
double Lowest(const SweepRow& row) {
  double low = row.perPath.front().totalPoints;
  for (const Summary& s : row.perPath) {
    low = std::min(low, s.totalPoints);
  }
  return low;
}

double Highest(const SweepRow& row) {
  // Starting from a real total rather than from 0 keeps the answer right when every path loses: -5
  // and -2 give -2.
  double high = row.perPath.front().totalPoints;
  for (const Summary& s : row.perPath) {
    high = std::max(high, s.totalPoints);
  }
  return high;
}

// Totals within Epsilon of zero count as neither a win nor a loss: -3 and 4 are a change of sign,
// -3 and 0 are not.
bool SignChanges(const SweepRow& row) { return Lowest(row) <= -Epsilon && Highest(row) >= Epsilon; }

// A figure over the paths as the worst of them: the lowest (or with
// highest, the highest), leaving out the paths where it is unset.
std::optional<double> Worst(const SweepRow& row, std::optional<double> Statistics::*figure,
                            bool highest = false) {
  std::optional<double> worst;
  for (const Statistics& s : row.statistics) {
    // The pointer to member lets one loop serve the win rate, the profit factor and the recovery
    // factor. Factors of 1.4, unset and 0.9 give 0.9; the result is unset when no path has the
    // figure.
    if (const std::optional<double>& value = s.*figure) {
      worst = !worst ? *value : highest ? std::max(*worst, *value) : std::min(*worst, *value);
    }
  }
  return worst;
}

double DeepestDrawdown(const SweepRow& row) {
  // Drawdowns are compared as sizes, larger being deeper, so 0 remains when no path has one.
  double deepest = 0;
  for (const Statistics& s : row.statistics) {
    deepest = std::max(deepest, s.maxDrawdown.points);
  }
  return deepest;
}

// The statistics' columns of the CSV, after the columns of the totals.
const char* const kStatisticsColumns[] = {"win_rate",
                                          "profit_factor",
                                          "expectancy",
                                          "average_win",
                                          "average_loss",
                                          "largest_win",
                                          "max_drawdown",
                                          "max_drawdown_start",
                                          "max_drawdown_end",
                                          "longest_losing_run",
                                          "recovery_factor",
                                          "exposure",
                                          "longest_in_trade_seconds",
                                          "refusals",
                                          "commission"};

// An unset time becomes an empty field, which keeps the columns after it in place.
std::string CsvTime(const std::optional<double>& time) {
  return time ? FormatIsoTime(*time) : std::string();
}

}  // namespace

SweepAxis ParseSweepAxis(const std::string& request) {
  const auto equals = request.find('=');
  if (equals == std::string::npos) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                ": expected NAME=V1,V2,... or NAME=FROM:TO:STEP");
  }
  const std::string name = Trim(request.substr(0, equals));
  const std::string list = Trim(request.substr(equals + 1));
  // The axis keeps the pointer FindSetting returns and does not own it; the setting's description
  // has to outlive the axis.
  SweepAxis axis{FindSetting(name), {}, {}};
  if (axis.setting == nullptr) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": unknown setting " +
                                QuoteInput(name) + "; the settings are: " + KnownSettingNames());
  }
  if (list.empty()) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": no values");
  }
  // A single colon anywhere makes the request a range; otherwise it is read as a list, where one
  // value without a comma is enough.
  if (list.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      const auto colon = list.find(':', start);
      // For the last part colon is npos and the length far too large, which substr cuts off at the
      // end of the text.
      parts.push_back(Trim(list.substr(start, colon - start)));
      if (colon == std::string::npos) {
        break;
      }
      start = colon + 1;
    }
    if (parts.size() != 3) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) + ": a range is FROM:TO:STEP");
    }
    const double from = ParseValue(*axis.setting, parts[0], request);
    const double to = ParseValue(*axis.setting, parts[1], request);
    double step = 0;
    {
      // The step is a distance and not a value of the setting, so it skips CheckSettingValue and
      // may be negative, as in 3:1:-1. from_chars also reads "inf" and "nan", hence the test for a
      // finite number.
      const char* end = parts[2].data() + parts[2].size();
      const auto result = fast_float::from_chars(parts[2].data(), end, step);
      if (parts[2].empty() || result.ec != std::errc() || result.ptr != end ||
          !std::isfinite(step)) {
        throw std::invalid_argument("--sweep " + QuoteInput(request) + ": the step " +
                                    QuoteInput(parts[2]) + " is not a number");
      }
    }
    // Has to come before the divisions by step below.
    if (step == 0) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                  ": a step of zero never gets from " + parts[0] + " to " +
                                  parts[1]);
    }
    // A negative quotient means the step points away from TO, as in 5:1:1. Equal ends give 0 and
    // pass, which makes a range of one value.
    if ((to - from) / step < 0) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                  ": the range is empty (a step of " + parts[2] +
                                  " never gets from " + parts[0] + " to " + parts[1] + ")");
    }
    // The small allowance makes up for rounding in the division: (0.3 - 0.1) / 0.1 comes out just
    // under 2, and floor alone would lose the 0.3. With it the count is 2 + 1 = 3. A step that
    // misses TO stops before it: 1:10:4 has 3 values, 1, 5 and 9.
    const double count = std::floor((to - from) / step + 1e-9) + 1;
    // Compared as a double, before the cast in the loop below, because converting a double too
    // large for size_t is undefined.
    if (count > static_cast<double>(kMostCombinations)) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) + ": more than " +
                                  std::to_string(kMostCombinations) + " values");
    }
    // Values are worked out as FROM + i * STEP and rounded to the decimals
    // the request writes, so 0.1:0.3:0.1 gives 0.1, 0.2 and 0.3.
    const int decimals = std::max({Decimals(parts[0]), Decimals(parts[1]), Decimals(parts[2])});
    const double scale = std::pow(10.0, decimals);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
      double value = from + static_cast<double>(i) * step;
      // For i = 2 in 0.1:0.3:0.1 the sum is 0.30000000000000004; times 10, rounded to 3 and
      // divided by 10 it is 0.3. With many decimals value * scale can overflow to infinity, and
      // then the unrounded value is kept.
      const double rounded = std::round(value * scale) / scale;
      value = std::isfinite(rounded) ? rounded : value;
      // ParseValue has checked FROM and TO, but that does not settle the values between them, so
      // each one is checked again after rounding.
      const std::string problem = CheckSettingValue(*axis.setting, value);
      if (!problem.empty()) {
        throw std::invalid_argument(("--sweep " + QuoteInput(request) + ": ").append(problem));
      }
      axis.values.push_back(value);
    }
  } else {
    std::size_t start = 0;
    for (;;) {
      const auto comma = list.find(',', start);
      const std::string text = Trim(list.substr(start, comma - start));
      // Catches a doubled comma, "1,,2", as well as a trailing one, "1,2,", where the last round
      // starts at the end of the text and finds nothing.
      if (text.empty()) {
        throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                    ": an empty value in the list");
      }
      // Values keep the order they were written in, and repeated ones stay, each making
      // combinations of its own.
      axis.values.push_back(ParseValue(*axis.setting, text, request));
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
  }
  for (double value : axis.values) {
    // Made from the parsed value and not from the request, so 0.50 becomes 0.5 and true becomes 1.
    axis.texts.push_back(Exact(value));
  }
  return axis;
}

std::size_t CountCombinations(const std::vector<SweepAxis>& axes) {
  // Without axes the product stays 1: the base settings alone are the one combination.
  std::size_t combinations = 1;
  for (const SweepAxis& axis : axes) {
    combinations *= axis.values.size();
    // Tested after every factor, so the product is within the limit again before the next
    // multiplication.
    if (combinations > kMostCombinations) {
      throw std::invalid_argument("the sweep has more than " + std::to_string(kMostCombinations) +
                                  " combinations");
    }
  }
  return combinations;
}

std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const OrderRequest> orders, PriceReader& reader,
                               ThreadPool& pool, const SweepLayout& layout, double spreadPoints,
                               const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                               const BrokerRules& broker) {
  // Counting first means that a sweep that is too large throws before rows are allocated or the
  // reader is used.
  const std::size_t combinations = CountCombinations(axes);
  std::vector<SweepRow> rows(combinations);
  const std::size_t paths = layout.Runs();
  // Each combination is one replay per path; the engine runs them all over
  // one reading of the file.
  std::vector<ReplayRequest> requests;
  requests.reserve(combinations * paths);
  for (std::size_t c = 0; c < combinations; ++c) {
    SweepRow& row = rows[c];
    row.combination = c;
    row.values.resize(axes.size());
    // The first axis varies slowest.
    std::size_t rest = c;
    // Reads c as a number whose digits are the axes' value indexes, the last axis being the lowest
    // digit. With axes of 2 and 3 values, c = 4 gives 4 % 3 = 1 for the last, then 4 / 3 = 1 and 1
    // % 2 = 1 for the first.
    for (std::size_t a = axes.size(); a-- > 0;) {
      const std::size_t n = axes[a].values.size();
      row.values[a] = axes[a].values[rest % n];
      rest /= n;
    }
    // A fresh copy of the base for each combination, so no value carries over from the one before.
    Settings settings = base;
    for (std::size_t a = 0; a < axes.size(); ++a) {
      ApplySetting(settings, *axes[a].setting, row.values[a]);
    }
    for (std::size_t p = 0; p < paths; ++p) {
      // Ticks have no chosen path, and Ohlc merely fills the field. The order of these pushes is
      // what the index into runs further down relies on.
      requests.push_back(ReplayRequest{settings, layout.bars ? layout.paths[p] : Path::Ohlc});
    }
  }
  EngineOptions options;
  options.spreadPoints = spreadPoints;
  options.broker = broker;
  options.progress = progress;
  const std::vector<RunResult> runs = RunReplays(reader, pool, orders, requests, options);
  for (std::size_t c = 0; c < combinations; ++c) {
    SweepRow& row = rows[c];
    for (std::size_t p = 0; p < paths; ++p) {
      // Undoes the order in which the requests were pushed: with 3 paths, combination 2 on path 1
      // is run 2 * 3 + 1 = 7.
      const RunResult& run = runs[c * paths + p];
      row.perPath.push_back(run.summary);
      row.statistics.push_back(ComputeStatistics(run.orders, run.span));
    }
    // Lowest reads perPath, so the key can be set only once the paths are in. The rows are
    // returned in combination order, not yet ranked.
    row.rankKey = Lowest(row);
  }
  return rows;
}

void RankSweep(std::vector<SweepRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const SweepRow& a, const SweepRow& b) {
    // Keys are compared exactly: a tolerance such as Epsilon could make a equal b and b equal c
    // but not a equal c, which a sort's ordering does not allow.
    if (a.rankKey != b.rankKey) {
      return a.rankKey > b.rankKey;
    }
    return a.combination < b.combination;
  });
}

void PrintSweepTable(std::ostream& out, const std::vector<SweepAxis>& axes,
                     const SweepLayout& layout, const std::vector<SweepRow>& rows,
                     std::size_t shown, const MoneyUnit& money) {
  const bool paths = layout.Runs() > 1;
  out << "Sweep: " << rows.size() << " combinations";
  if (layout.bars) {
    out << ", path" << (paths ? "s" : "");
    for (Path path : layout.paths) {
      out << " " << PathName(path);
    }
  }
  out << (paths ? "; ranked by the lowest total over the paths" : "; ranked by total points")
      << "\n  " << Pad("rank", 6);
  for (const SweepAxis& axis : axes) {
    // A column is at least 12 wide and leaves two blanks after a longer name, so a name of 15
    // characters gets 17. The rows below repeat this formula, and the two have to stay the same
    // for the columns to line up.
    out << Pad(axis.setting->name,
               std::max<std::size_t>(12, std::string(axis.setting->name).size() + 2));
  }
  out << Pad(paths ? "lowest" : "total", 11) << Pad("won/lost", 10) << Pad("largest loss", 14);
  if (paths) {
    out << Pad("highest", 11) << Pad("spread", 9);
  }
  // With several paths, each figure is the worst over them.
  out << Pad("win rate", 10) << Pad("PF", 10) << Pad("drawdown", 11);
  // This heading depends on pointValue while the rows test what Money returns; the columns line up
  // as long as the two agree.
  if (money.pointValue) {
    out << Pad("drawdown " + (money.currency.empty() ? std::string("money") : money.currency), 16);
  }
  out << Pad("recovery", 10) << "\n";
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
      // Losses are negative here, so the minimum is the largest one; 0 remains when no path lost
      // and is shown as "none".
      largest = std::min(largest, s.largestLoss);
    }
    const Summary& first = row.perPath.front();
    out << Pad(Points(row.rankKey), 11)
        << Pad(paths ? "-" : std::to_string(first.wins) + "/" + std::to_string(first.losses), 10)
        << Pad(largest <= -Epsilon ? Points(largest) : "none", 14);
    if (paths) {
      char spread[32];
      // Formatted here rather than by Points, which would put a plus before a figure that is a
      // size.
      std::snprintf(spread, sizeof spread, "%.1f", Highest(row) - Lowest(row));
      out << Pad(Points(Highest(row)), 11) << Pad(spread, 9);
    }
    char drawdown[32];
    std::snprintf(drawdown, sizeof drawdown, "%.1f", DeepestDrawdown(row));
    out << Pad(Percent(Worst(row, &Statistics::winRate)), 10)
        << Pad(Ratio(Worst(row, &Statistics::profitFactor)), 10) << Pad(drawdown, 11);
    if (const auto inMoney = Money(DeepestDrawdown(row), money)) {
      // The currency is left empty because the column's heading names it.
      out << Pad(MoneySize(*inMoney, {}), 16);
    }
    out << Pad(Ratio(Worst(row, &Statistics::recoveryFactor)), 10)
        << (paths && SignChanges(row) ? "SIGN CHANGES" : "") << "\n";
  }
  // The subtraction below is unsigned, so it depends on this test.
  if (rows.size() > shown) {
    out << "  ... " << rows.size() - shown << " more (--top N shows more, --csv FILE writes all)\n";
  }
}

void WriteSweepCsv(std::ostream& out, const std::vector<SweepAxis>& axes, const SweepLayout& layout,
                   const std::vector<SweepRow>& rows, const MoneyUnit& money) {
  // The heading and the rows are written by separate loops that have to agree on columns, order
  // and conditions; a column added to one needs its match in the other.
  out << "rank";
  for (const SweepAxis& axis : axes) {
    out << ',' << axis.setting->name;
  }
  const bool bars = layout.bars;
  const std::size_t paths = layout.Runs();
  for (std::size_t p = 0; p < paths; ++p) {
    // Prefixes keep the columns of different paths apart; ticks have one run and go without.
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    out << ',' << prefix << "total_points," << prefix << "orders," << prefix << "wins," << prefix
        << "losses," << prefix << "largest_loss";
  }
  if (paths > 1) {
    out << ",lowest_total,highest_total,spread,sign_changes";
  }
  // The statistics follow, path by path, so that the columns before them
  // stay where they were.
  for (std::size_t p = 0; p < paths; ++p) {
    const std::string prefix = bars ? std::string(PathName(layout.paths[p])) + "_" : "";
    for (const char* column : kStatisticsColumns) {
      out << ',' << prefix << column;
    }
    if (money.pointValue) {
      out << ',' << prefix << "total_money," << prefix << "max_drawdown_money";
    }
  }
  out << '\n';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    out << r + 1;
    for (double value : row.values) {
      out << ',' << Exact(value);
    }
    for (const Summary& s : row.perPath) {
      out << ',' << Exact(s.totalPoints) << ',' << s.orders << ',' << s.wins << ',' << s.losses
          << ',' << Exact(s.largestLoss);
    }
    if (paths > 1) {
      out << ',' << Exact(Lowest(row)) << ',' << Exact(Highest(row)) << ','
          << Exact(Highest(row) - Lowest(row)) << ',' << (SignChanges(row) ? "yes" : "no");
    }
    for (const Statistics& s : row.statistics) {
      // These fifteen fields follow the order of kStatisticsColumns, and nothing but that order
      // ties a figure to its heading.
      out << ',' << CsvFigure(s.winRate) << ',' << CsvFigure(s.profitFactor) << ','
          << CsvFigure(s.expectancy) << ',' << CsvFigure(s.averageWin) << ','
          << CsvFigure(s.averageLoss) << ',' << CsvFigure(s.largestWin) << ','
          << Exact(s.maxDrawdown.points) << ',' << CsvTime(s.maxDrawdown.start) << ','
          << CsvTime(s.maxDrawdown.end) << ',' << s.longestLosingRun << ','
          << CsvFigure(s.recoveryFactor) << ',' << CsvFigure(s.exposure) << ','
          << CsvFigure(s.longestInTrade) << ',' << s.refusals << ',' << Exact(s.commission);
      if (money.pointValue) {
        // Money's result is dereferenced without a test of its own, relying on a set pointValue to
        // give one.
        out << ',' << Exact(*Money(s.total, money)) << ','
            << Exact(*Money(s.maxDrawdown.points, money));
      }
    }
    out << '\n';
  }
}

void WriteSweepJson(std::ostream& out, const std::vector<SweepAxis>& axes,
                    const SweepLayout& layout, const std::vector<SweepRow>& rows,
                    const MoneyUnit& money) {
  const bool bars = layout.bars;
  out << "{\n  \"combinations\": " << rows.size() << ",\n  \"rows\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    // The comma goes before each row but the first, so none trails after the last; the lists
    // inside a row do the same.
    out << (r == 0 ? "" : ",") << "\n    {\"rank\": " << r + 1 << ", \"settings\": {";
    for (std::size_t a = 0; a < axes.size(); ++a) {
      out << (a == 0 ? "" : ", ") << "\"" << axes[a].setting->name
          << "\": " << Exact(row.values[a]);
    }
    out << "}, \"results\": [";
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      const Summary& s = row.perPath[p];
      // A tick run gets the path name "ticks", so every result has the same keys in either layout.
      out << (p == 0 ? "" : ", ") << R"({"path": ")" << (bars ? PathName(layout.paths[p]) : "ticks")
          << R"(", "total_points": )" << Exact(s.totalPoints) << ", \"orders\": " << s.orders
          << ", \"wins\": " << s.wins << ", \"losses\": " << s.losses
          << ", \"largest_loss\": " << Exact(s.largestLoss) << ", "
          << StatisticsJson(row.statistics[p], money) << "}";
    }
    out << "]";
    if (row.perPath.size() > 1) {
      out << ", \"spread\": " << Exact(Highest(row) - Lowest(row))
          << ", \"sign_changes\": " << (SignChanges(row) ? "true" : "false");
    }
    out << "}";
  }
  out << "\n  ]\n}\n";
}

}  // namespace tarnvex::replay
