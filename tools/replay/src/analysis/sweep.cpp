#include "analysis/sweep.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

#include "engine/engine.h"
#include "input/times/time_text.h"
#include "output/report.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

double ParseValue(const SettingInfo& setting, const std::string& text, const std::string& request) {
  if (setting.isFlag && (text == "true" || text == "false")) {
    return text == "true" ? 1 : 0;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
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
  const auto exponent = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, exponent);
  const auto dot = mantissa.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  if (exponent != std::string::npos) {
    const std::string power = text.substr(exponent + 1);
    int shift = 0;
    const auto result = std::from_chars(power.data() + (power.starts_with('+') ? 1 : 0),
                                        power.data() + power.size(), shift);
    if (result.ec == std::errc()) {
      decimals = std::clamp(decimals - shift, 0, 300);
    }
  }
  return decimals;
}

double Lowest(const SweepRow& row) {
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

bool SignChanges(const SweepRow& row) { return Lowest(row) <= -Epsilon && Highest(row) >= Epsilon; }

// A figure over the paths as the worst of them: the lowest (or with
// highest, the highest), leaving out the paths where it is unset.
std::optional<double> Worst(const SweepRow& row, std::optional<double> Statistics::*figure,
                            bool highest = false) {
  std::optional<double> worst;
  for (const Statistics& s : row.statistics) {
    if (const std::optional<double>& value = s.*figure) {
      worst = !worst ? *value : highest ? std::max(*worst, *value) : std::min(*worst, *value);
    }
  }
  return worst;
}

double DeepestDrawdown(const SweepRow& row) {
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

std::string CsvTime(const std::optional<double>& time) {
  return time ? FormatIsoTime(*time) : std::string();
}

// Whether figure a ranks before figure b under by: a higher one (a lower
// drawdown), and any figure before none.
bool Before(const std::optional<double>& a, const std::optional<double>& b, RankBy by) {
  if (!a || !b) {
    return a && !b;
  }
  return by == RankBy::Drawdown ? *a < *b : *a > *b;
}

// The fewest orders of the row's paths.
std::size_t FewestOrders(const SweepRow& row) {
  std::size_t fewest = row.perPath.front().orders;
  for (const Summary& s : row.perPath) {
    fewest = std::min(fewest, s.orders);
  }
  return fewest;
}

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
  }
  return "";
}

}  // namespace

std::string RankFigureText(RankBy by, const std::optional<double>& figure) {
  switch (by) {
    case RankBy::Total:
    case RankBy::Expectancy:
      return figure ? Points(*figure) : "none";
    case RankBy::ProfitFactor:
    case RankBy::Recovery:
      return Ratio(figure);
    case RankBy::WinRate:
      return Percent(figure);
    case RankBy::Drawdown:
      if (figure) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", *figure);
        return text;
      }
      return "none";
  }
  return "";
}

namespace {

// The splitmix64 generator: a fixed sequence of 64-bit numbers from a
// seed, the same on every machine and with every standard library.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ += 0x9e3779b97f4a7c15U;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
    return z ^ (z >> 31U);
  }
  // A number below n, each equally likely: the draws below 2^64 mod n are
  // thrown back, so that those left are a whole number of runs of n.
  std::uint64_t Below(std::uint64_t n) {
    const std::uint64_t rest = (0 - n) % n;
    for (;;) {
      const std::uint64_t draw = Next();
      if (draw >= rest) {
        return draw % n;
      }
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace

SweepAxis ParseSweepAxis(const std::string& request) {
  const auto equals = request.find('=');
  if (equals == std::string::npos) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                ": expected NAME=V1,V2,... or NAME=FROM:TO:STEP");
  }
  const std::string name = Trim(request.substr(0, equals));
  const std::string list = Trim(request.substr(equals + 1));
  SweepAxis axis{FindSetting(name), {}, {}};
  if (axis.setting == nullptr) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": unknown setting " +
                                QuoteInput(name) + "; the settings are: " + KnownSettingNames());
  }
  if (list.empty()) {
    throw std::invalid_argument("--sweep " + QuoteInput(request) + ": no values");
  }
  if (list.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      const auto colon = list.find(':', start);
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
      const char* end = parts[2].data() + parts[2].size();
      const auto result = fast_float::from_chars(parts[2].data(), end, step);
      if (parts[2].empty() || result.ec != std::errc() || result.ptr != end ||
          !std::isfinite(step)) {
        throw std::invalid_argument("--sweep " + QuoteInput(request) + ": the step " +
                                    QuoteInput(parts[2]) + " is not a number");
      }
    }
    if (step == 0) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                  ": a step of zero never gets from " + parts[0] + " to " +
                                  parts[1]);
    }
    if ((to - from) / step < 0) {
      throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                  ": the range is empty (a step of " + parts[2] +
                                  " never gets from " + parts[0] + " to " + parts[1] + ")");
    }
    const double count = std::floor((to - from) / step + 1e-9) + 1;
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
      const double rounded = std::round(value * scale) / scale;
      value = std::isfinite(rounded) ? rounded : value;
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
      if (text.empty()) {
        throw std::invalid_argument("--sweep " + QuoteInput(request) +
                                    ": an empty value in the list");
      }
      axis.values.push_back(ParseValue(*axis.setting, text, request));
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
  }
  for (double value : axis.values) {
    axis.texts.push_back(Exact(value));
  }
  return axis;
}

std::size_t CountCombinations(const std::vector<SweepAxis>& axes) {
  std::size_t combinations = 1;
  for (const SweepAxis& axis : axes) {
    combinations *= axis.values.size();
    if (combinations > kMostCombinations) {
      throw std::invalid_argument("the sweep has more than " + std::to_string(kMostCombinations) +
                                  " combinations");
    }
  }
  return combinations;
}

std::uint64_t GridSize(const std::vector<SweepAxis>& axes) {
  std::uint64_t grid = 1;
  for (const SweepAxis& axis : axes) {
    if (grid > kMostGrid / axis.values.size()) {
      throw std::invalid_argument("the swept values have more than " + std::to_string(kMostGrid) +
                                  " combinations, too many even to draw from");
    }
    grid *= axis.values.size();
  }
  return grid;
}

std::vector<double> CombinationValues(const std::vector<SweepAxis>& axes,
                                      std::uint64_t combination) {
  std::vector<double> values(axes.size());
  std::uint64_t rest = combination;
  for (std::size_t a = axes.size(); a-- > 0;) {
    const std::uint64_t n = axes[a].values.size();
    values[a] = axes[a].values[static_cast<std::size_t>(rest % n)];
    rest /= n;
  }
  return values;
}

Settings CombinationSettings(const Settings& base, const std::vector<SweepAxis>& axes,
                             std::uint64_t combination) {
  const std::vector<double> values = CombinationValues(axes, combination);
  Settings settings = base;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    ApplySetting(settings, *axes[a].setting, values[a]);
  }
  return settings;
}

std::vector<std::uint64_t> AllCombinations(std::uint64_t grid) {
  std::vector<std::uint64_t> all(static_cast<std::size_t>(grid));
  for (std::size_t c = 0; c < all.size(); ++c) {
    all[c] = c;
  }
  return all;
}

std::vector<std::uint64_t> DrawCombinations(std::uint64_t grid, std::uint64_t budget,
                                            std::uint64_t seed) {
  if (budget >= grid) {
    return AllCombinations(grid);
  }
  SplitMix64 generator(seed);
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint64_t> drawn;
  drawn.reserve(static_cast<std::size_t>(budget));
  while (drawn.size() < budget) {
    const std::uint64_t combination = generator.Below(grid);
    if (seen.insert(combination).second) {
      drawn.push_back(combination);
    }
  }
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

std::vector<std::uint64_t> ShareOf(const std::vector<std::uint64_t>& combinations, std::size_t k,
                                   std::size_t parts) {
  std::vector<std::uint64_t> share;
  for (std::size_t i = k - 1; i < combinations.size(); i += parts) {
    share.push_back(combinations[i]);
  }
  return share;
}

std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const std::uint64_t> combinations,
                               std::span<const OrderRequest> orders, PriceReader& reader,
                               ThreadPool& pool, const SweepLayout& layout, double spreadPoints,
                               const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                               const BrokerRules& broker) {
  std::vector<SweepRow> rows(combinations.size());
  const std::size_t paths = layout.Runs();
  // Each combination is one replay per path; the engine runs them all over
  // one reading of the file.
  std::vector<ReplayRequest> requests;
  requests.reserve(combinations.size() * paths);
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    SweepRow& row = rows[c];
    row.combination = combinations[c];
    row.values = CombinationValues(axes, combinations[c]);
    Settings settings = base;
    for (std::size_t a = 0; a < axes.size(); ++a) {
      ApplySetting(settings, *axes[a].setting, row.values[a]);
    }
    for (std::size_t p = 0; p < paths; ++p) {
      requests.push_back(ReplayRequest{settings, layout.bars ? layout.paths[p] : Path::Ohlc});
    }
  }
  EngineOptions options;
  options.spreadPoints = spreadPoints;
  options.broker = broker;
  options.progress = progress;
  const std::vector<RunResult> runs = RunReplays(reader, pool, orders, requests, options);
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    SweepRow& row = rows[c];
    for (std::size_t p = 0; p < paths; ++p) {
      const RunResult& run = runs[c * paths + p];
      row.perPath.push_back(run.summary);
      row.statistics.push_back(ComputeStatistics(run.orders, run.span));
    }
    row.rankKey = Lowest(row);
  }
  return rows;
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
  }
  return "?";
}

constexpr RankBy kAllRankBy[] = {RankBy::Total,    RankBy::ProfitFactor, RankBy::Expectancy,
                                 RankBy::Drawdown, RankBy::Recovery,     RankBy::WinRate};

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
  }
  return "?";
}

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
  }
  return figure && std::isnan(*figure) ? std::nullopt : figure;
}

void RankSweep(SweepResults& results) {
  std::vector<SweepRow>& rows = results.rows;
  const RankBy by = results.ranking.by;
  if (results.ranking.neighbours) {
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
      std::uint64_t rest = row.combination;
      for (std::size_t a = results.axes.size(); a-- > 0;) {
        const std::uint64_t n = results.axes[a].values.size();
        const std::uint64_t at = rest % n;
        rest /= n;
        for (const bool up : {false, true}) {
          if (up ? at + 1 == n : at == 0) {
            continue;
          }
          const std::uint64_t next = up ? row.combination + stride : row.combination - stride;
          const auto found = std::lower_bound(figures.begin(), figures.end(), next,
                                              [](const auto& entry, std::uint64_t combination) {
                                                return entry.first < combination;
                                              });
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
        row.neighbours.worst = around.back();
        row.neighbours.median = around[around.size() / 2];
      }
    }
  }
  results.leftOut = 0;
  if (results.ranking.minOrders > 0) {
    const std::size_t before = rows.size();
    std::erase_if(
        rows, [&](const SweepRow& row) { return FewestOrders(row) < results.ranking.minOrders; });
    results.leftOut = before - rows.size();
  }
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
    return rows[a].combination < rows[b].combination;
  });
  std::vector<SweepRow> ranked;
  ranked.reserve(rows.size());
  for (const std::size_t r : order) {
    ranked.push_back(std::move(rows[r]));
  }
  rows = std::move(ranked);
}

void PrintSweepTable(std::ostream& out, const SweepResults& results, std::size_t shown) {
  const std::vector<SweepAxis>& axes = results.axes;
  const SweepLayout& layout = results.layout;
  const std::vector<SweepRow>& rows = results.rows;
  const MoneyUnit& money = results.money;
  const RankBy by = results.ranking.by;
  const bool paths = layout.Runs() > 1;
  out << "Sweep: " << results.replayed << " combinations";
  if (results.seed) {
    out << " drawn at random from " << results.grid << " (seed " << *results.seed << ")";
  }
  if (layout.bars) {
    out << ", path" << (paths ? "s" : "");
    for (Path path : layout.paths) {
      out << " " << PathName(path);
    }
  }
  if (results.ranking.minOrders > 0) {
    out << ", " << results.leftOut << " left out with fewer than " << results.ranking.minOrders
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
  if (results.ranking.neighbours) {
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
    if (results.ranking.neighbours) {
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

void WriteSweepCsv(std::ostream& out, const SweepResults& results) {
  const std::vector<SweepAxis>& axes = results.axes;
  const SweepLayout& layout = results.layout;
  const std::vector<SweepRow>& rows = results.rows;
  const MoneyUnit& money = results.money;
  out << "rank";
  for (const SweepAxis& axis : axes) {
    out << ',' << axis.setting->name;
  }
  const bool bars = layout.bars;
  const std::size_t paths = layout.Runs();
  for (std::size_t p = 0; p < paths; ++p) {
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
  if (results.ranking.neighbours) {
    out << ",neighbours,neighbours_worst,neighbours_median";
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
      out << ',' << CsvFigure(s.winRate) << ',' << CsvFigure(s.profitFactor) << ','
          << CsvFigure(s.expectancy) << ',' << CsvFigure(s.averageWin) << ','
          << CsvFigure(s.averageLoss) << ',' << CsvFigure(s.largestWin) << ','
          << Exact(s.maxDrawdown.points) << ',' << CsvTime(s.maxDrawdown.start) << ','
          << CsvTime(s.maxDrawdown.end) << ',' << s.longestLosingRun << ','
          << CsvFigure(s.recoveryFactor) << ',' << CsvFigure(s.exposure) << ','
          << CsvFigure(s.longestInTrade) << ',' << s.refusals << ',' << Exact(s.commission);
      if (money.pointValue) {
        out << ',' << Exact(*Money(s.total, money)) << ','
            << Exact(*Money(s.maxDrawdown.points, money));
      }
    }
    if (results.ranking.neighbours) {
      out << ',' << row.neighbours.count << ',' << CsvFigure(row.neighbours.worst) << ','
          << CsvFigure(row.neighbours.median);
    }
    out << '\n';
  }
}

void WriteSweepJson(std::ostream& out, const SweepResults& results) {
  const std::vector<SweepAxis>& axes = results.axes;
  const SweepLayout& layout = results.layout;
  const std::vector<SweepRow>& rows = results.rows;
  const MoneyUnit& money = results.money;
  const bool bars = layout.bars;
  out << "{\n  \"combinations\": " << rows.size();
  // What a choice changed; left out when nothing was chosen, as before
  // there was a choice.
  if (results.ranking.by != RankBy::Total) {
    out << ",\n  \"ranked_by\": \"" << RankByName(results.ranking.by) << "\"";
  }
  if (results.ranking.minOrders > 0) {
    out << ",\n  \"min_orders\": " << results.ranking.minOrders
        << ", \"left_out\": " << results.leftOut;
  }
  if (results.seed) {
    out << ",\n  \"search\": {\"grid\": " << results.grid << ", \"drawn\": " << results.replayed
        << ", \"seed\": " << *results.seed << "}";
  }
  out << ",\n  \"rows\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SweepRow& row = rows[r];
    out << (r == 0 ? "" : ",") << "\n    {\"rank\": " << r + 1 << ", \"settings\": {";
    for (std::size_t a = 0; a < axes.size(); ++a) {
      out << (a == 0 ? "" : ", ") << "\"" << axes[a].setting->name
          << "\": " << Exact(row.values[a]);
    }
    out << "}, \"results\": [";
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      const Summary& s = row.perPath[p];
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
    if (results.ranking.neighbours) {
      out << R"(, "neighbours": {"count": )" << row.neighbours.count
          << ", \"worst\": " << JsonFigure(row.neighbours.worst)
          << ", \"median\": " << JsonFigure(row.neighbours.median) << "}";
    }
    out << "}";
  }
  out << "\n  ]\n}\n";
}

}  // namespace tarnvex::replay
