// tarnvex-replay: plays recorded prices through the library's six exports
// as a host script would, simulates the broker's fills at the stop loss and
// take profit, and reports what happened. See docs/replay.md.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/statistics.h"
#include "analysis/sweep.h"
#include "analysis/sweep_part.h"
#include "analysis/walk_forward.h"
#include "cli/progress.h"
#include "engine/engine.h"
#include "input/compressed_source.h"
#include "input/csv_reader.h"
#include "model/input_error.h"
#include "model/settings.h"
#include "model/simulation.h"
#include "output/chart.h"
#include "output/html/html_report.h"
#include "output/inspect.h"
#include "output/output_file.h"
#include "output/report.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/thread_pool.h"

namespace replay = tarnvex::replay;

namespace {

// Files from this size on get a progress bar (on a terminal).
constexpr std::uint64_t kLargeFile = std::uint64_t{32} << 20;

// The broker's limits, money, and the trader's further outputs, as given on
// the command line; Trading() checks them.
struct TradingOptions {
  std::optional<double> minStopDistance;
  std::optional<double> slippage;
  std::optional<double> commission;
  std::optional<double> pointValue;
  std::string currency;
  std::string breakdown;
  std::string equityFile;
};

// How a sweep chooses, ranks and shares out its combinations, as given on
// the command line; RankingOf() and CheckSweepOptions() check them.
struct SweepOptions {
  std::string rankBy;
  long long minOrders = 0;
  bool neighbours = false;
  std::string search;
  std::optional<long long> budget;
  std::optional<std::uint64_t> seed;
  std::string shard;
  std::string walkForward;
  bool anchored = false;
};

struct Options {
  std::string prices;
  std::string settingsFile;
  std::string ordersFile;
  std::string open;
  std::string eventsFile;
  std::string jsonFile;
  std::string chartFile;
  std::string csvFile;
  std::string reportFile;
  std::string heatmap;
  long long chartOrders = 20;
  std::string path;
  std::optional<double> spread;
  std::vector<std::string> sweeps;
  long long jobs = 0;
  long long top = 20;
  bool summaryOnly = false;
  bool noProgress = false;
  std::map<std::string, double> overrides;
  TradingOptions trading;
  // How to read the price file.
  replay::PriceFormatOptions format;
  SweepOptions sweep;
};

std::optional<replay::Path> PathByName(const std::string& name) {
  for (replay::Path path : replay::kAllPaths) {
    if (name == replay::PathName(path)) {
      return path;
    }
  }
  return std::nullopt;
}

[[noreturn]] void UsageError(const std::string& message) { throw std::invalid_argument(message); }

void AddTradingOptions(CLI::App& app, TradingOptions& trading) {
  const char* group = "Broker and money";
  app.add_option("--min-stop-distance", trading.minStopDistance,
                 "refuse a new stop loss or take profit closer than POINTS to the price")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--slippage", trading.slippage,
                 "stop-loss fills and close actions fill POINTS worse")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--commission", trading.commission, "POINTS taken from every order's profit")
      ->type_name("POINTS")
      ->group(group);
  app.add_option("--point-value", trading.pointValue,
                 "account currency per point for the traded size: profits also in money")
      ->type_name("V")
      ->group(group);
  app.add_option("--currency", trading.currency, "the currency's label, e.g. EUR")->group(group);
  app.add_option("--breakdown", trading.breakdown,
                 "orders, wins, total and drawdown per day, week or month")
      ->type_name("day|week|month")
      ->group(group);
  app.add_option("--equity", trading.equityFile, "write the equity curve as CSV to FILE")
      ->type_name("FILE")
      ->group(group);
}

// The checked trading options, as the reports and the simulations take them.
replay::ReportContext Trading(const TradingOptions& trading, replay::ReportContext context) {
  const auto points = [](const char* name, const std::optional<double>& value) {
    if (value && !(std::isfinite(*value) && *value >= 0)) {
      UsageError(std::string(name) + " takes a number of points of 0 or more (not " +
                 replay::Exact(*value) + ")");
    }
    return value;
  };
  context.broker.minStopDistance = points("--min-stop-distance", trading.minStopDistance);
  context.broker.slippage = points("--slippage", trading.slippage).value_or(0);
  context.broker.commission = points("--commission", trading.commission).value_or(0);
  if (trading.pointValue && !(std::isfinite(*trading.pointValue) && *trading.pointValue > 0)) {
    UsageError("--point-value must be a number above zero (not " +
               replay::Exact(*trading.pointValue) + ")");
  }
  if (!trading.currency.empty() && !trading.pointValue) {
    UsageError("--currency labels money: give the --point-value too");
  }
  context.money = replay::MoneyUnit{trading.pointValue, trading.currency};
  if (!trading.breakdown.empty()) {
    context.breakdown = replay::FindPeriod(trading.breakdown);
    if (!context.breakdown) {
      UsageError("--breakdown: " + replay::QuoteInput(trading.breakdown) +
                 " is none of day, week, month");
    }
  }
  return context;
}

// The price file as messages name it.
std::string PricesName(const Options& options) {
  return options.prices == "-" ? "standard input" : options.prices;
}

replay::PriceReader OpenPriceReader(const Options& options) {
  return {PricesName(options), replay::OpenPrices(options.prices, PricesName(options)),
          options.format};
}

// Said on standard error once the run is done: a PointSize that does not
// fit the prices, and the rows --skip-bad-rows left out.
void PrintReadingNotes(const replay::PriceReader& reader, const replay::Settings& settings) {
  const std::string warning =
      replay::PointSizeWarning(reader.Name(), reader.Layout(), settings.params[tarnvex::PointSize]);
  if (!warning.empty()) {
    std::cerr << "tarnvex-replay: " << warning << "\n";
  }
  if (reader.SkipsBadRows()) {
    reader.Skipped().Print(std::cerr, reader.Name());
  }
}

std::vector<replay::Path> ChosenPaths(const Options& options, replay::PriceKind kind) {
  if (kind == replay::PriceKind::Ticks) {
    if (!options.path.empty()) {
      UsageError("--path applies to bar files; " + options.prices + " holds ticks");
    }
    return {};
  }
  if (options.path.empty()) {
    return {replay::Path::Ohlc};
  }
  if (options.path == "all") {
    return {std::begin(replay::kAllPaths), std::end(replay::kAllPaths)};
  }
  const auto path = PathByName(options.path);
  if (!path) {
    UsageError("--path: " + replay::QuoteInput(options.path) +
               " is none of ohlc, olhc, pessimistic, optimistic, close, all");
  }
  return {*path};
}

// The spread in points of prices without an ask: bars without a spread
// column or ask bars, and trades (one price a row, read as the bid).
double SpreadPoints(const Options& options, const replay::PriceReader& reader) {
  if (reader.AskFromSpread() && !options.spread) {
    UsageError(options.prices +
               " is a trades file (one price a row): give the spread in points with "
               "--spread POINTS");
  }
  if (reader.Kind() == replay::PriceKind::Bars && !reader.HasSpread() && !reader.HasAskBars() &&
      !options.spread) {
    UsageError(options.prices +
               " is a bar file without a spread column: give the spread in points with "
               "--spread POINTS");
  }
  return options.spread.value_or(0);
}

void AddSweepOptions(CLI::App& app, SweepOptions& sweep) {
  const char* group = "Sweeps: ranking, search, parts and walk-forward";
  app.add_option("--rank-by", sweep.rankBy,
                 "rank the combinations by total (default), profit-factor, expectancy, drawdown "
                 "(the smallest first), recovery or win-rate")
      ->type_name("FIGURE")
      ->group(group);
  app.add_option("--min-orders", sweep.minOrders,
                 "leave out of the ranking the combinations with fewer than N orders")
      ->type_name("N")
      ->group(group);
  app.add_flag("--neighbours", sweep.neighbours,
               "beside each row, the worst and the median figure of the combinations one step "
               "away on each swept axis")
      ->group(group);
  app.add_option("--search", sweep.search,
                 "grid: every combination (default); random: --budget of them drawn at random")
      ->type_name("grid|random")
      ->group(group);
  app.add_option("--budget", sweep.budget, "random search: the number of combinations to draw")
      ->type_name("N")
      ->group(group);
  app.add_option("--seed", sweep.seed,
                 "random search: the seed of the draws (1); the same seed draws the same "
                 "combinations on any machine")
      ->type_name("S")
      ->group(group);
  app.add_option("--shard", sweep.shard,
                 "replay part K of N of the combinations and write it with --json PART.json; "
                 "'tarnvex-replay merge' ranks the parts together")
      ->type_name("K/N")
      ->group(group);
  app.add_option("--walk-forward", sweep.walkForward,
                 "choose the best combination on each training window and replay it on the "
                 "test window after it: TRAIN:TEST[:STEP] in days, weeks or months, e.g. "
                 "90d:30d, 12w:4w, 6m:1m:1m")
      ->type_name("TRAIN:TEST[:STEP]")
      ->group(group);
  app.add_flag("--anchored", sweep.anchored,
               "walk-forward: every training window starts at the first day")
      ->group(group);
}

// --shard K/N: the part and the number of parts, or none.
std::optional<std::pair<std::size_t, std::size_t>> ShardOf(const SweepOptions& sweep) {
  if (sweep.shard.empty()) {
    return std::nullopt;
  }
  const auto slash = sweep.shard.find('/');
  const auto whole = [&](const std::string& text, std::size_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
  };
  std::size_t k = 0;
  std::size_t n = 0;
  if (slash == std::string::npos || !whole(sweep.shard.substr(0, slash), k) ||
      !whole(sweep.shard.substr(slash + 1), n)) {
    UsageError("--shard " + replay::QuoteInput(sweep.shard) +
               ": expected K/N, part K of N parts, e.g. 2/4");
  }
  if (n < 1 || n > replay::kMostCombinations) {
    UsageError("--shard " + replay::QuoteInput(sweep.shard) + ": give 1 to " +
               std::to_string(replay::kMostCombinations) + " parts");
  }
  if (k < 1 || k > n) {
    UsageError("--shard " + replay::QuoteInput(sweep.shard) + ": the part K is 1 to " +
               std::to_string(n));
  }
  return std::pair{k, n};
}

bool RandomSearch(const SweepOptions& sweep) { return sweep.search == "random"; }

// The checked ranking options.
replay::Ranking RankingOf(const SweepOptions& sweep) {
  replay::Ranking ranking;
  if (!sweep.rankBy.empty()) {
    const auto by = replay::FindRankBy(sweep.rankBy);
    if (!by) {
      UsageError("--rank-by: " + replay::QuoteInput(sweep.rankBy) + " is none of " +
                 replay::RankByNames());
    }
    ranking.by = *by;
  }
  if (sweep.minOrders < 0) {
    UsageError("--min-orders " + std::to_string(sweep.minOrders) +
               ": the number of orders is 0 or more");
  }
  ranking.minOrders = static_cast<std::size_t>(sweep.minOrders);
  ranking.neighbours = sweep.neighbours;
  return ranking;
}

// The sweep options that need a sweep, and those that need each other;
// before any work.
void CheckSweepOptions(const SweepOptions& sweep, bool swept) {
  RankingOf(sweep);
  if (!sweep.search.empty() && sweep.search != "grid" && sweep.search != "random") {
    UsageError("--search: " + replay::QuoteInput(sweep.search) + " is none of grid, random");
  }
  if (!RandomSearch(sweep) && (sweep.budget || sweep.seed)) {
    UsageError("--budget and --seed draw combinations at random: give --search random");
  }
  if (RandomSearch(sweep)) {
    if (!sweep.budget) {
      UsageError("--search random draws --budget N combinations: give the budget");
    }
    if (*sweep.budget < 1 || *sweep.budget > static_cast<long long>(replay::kMostCombinations)) {
      UsageError("--budget " + std::to_string(*sweep.budget) + ": give 1 to " +
                 std::to_string(replay::kMostCombinations) + " combinations");
    }
  }
  ShardOf(sweep);
  if (!sweep.walkForward.empty()) {
    replay::ParseWalkForward(sweep.walkForward, sweep.anchored);
    if (!sweep.shard.empty()) {
      UsageError("--shard shares out a sweep's combinations; a walk-forward runs in one process");
    }
  } else if (sweep.anchored) {
    UsageError("--anchored is a kind of --walk-forward: give --walk-forward TRAIN:TEST");
  }
  if (!swept) {
    for (const auto& [given, option] :
         {std::pair{!sweep.rankBy.empty(), "--rank-by"},
          std::pair{sweep.minOrders != 0, "--min-orders"},
          std::pair{sweep.neighbours, "--neighbours"}, std::pair{!sweep.search.empty(), "--search"},
          std::pair{!sweep.shard.empty(), "--shard"}}) {
      if (given) {
        UsageError(std::string(option) + " applies to the combinations of a sweep; give --sweep");
      }
    }
  }
}

// The combinations of the grid the sweep replays.
std::vector<std::uint64_t> ChosenCombinations(const SweepOptions& sweep,
                                              const std::vector<replay::SweepAxis>& axes) {
  const std::uint64_t grid = replay::GridSize(axes);
  return RandomSearch(sweep)
             ? replay::DrawCombinations(grid, static_cast<std::uint64_t>(*sweep.budget),
                                        sweep.seed.value_or(1))
             : replay::AllCombinations(grid);
}

// Writes a ranked sweep: CSV, JSON and the table; the same for a sweep
// run here and one merged from parts.
int ShowSweep(const replay::SweepResults& results, const std::string& csvFile,
              const std::string& jsonFile, long long top, bool outputTaken = false) {
  std::unique_ptr<replay::OutputFile> csv;
  std::unique_ptr<replay::OutputFile> json;
  if (!csvFile.empty()) {
    csv = std::make_unique<replay::OutputFile>("--csv", csvFile);
    replay::WriteSweepCsv(csv->Stream(), results);
  }
  if (!jsonFile.empty()) {
    json = std::make_unique<replay::OutputFile>("--json", jsonFile);
    replay::WriteSweepJson(json->Stream(), results);
  }
  if (csv) {
    csv->Commit();
  }
  if (json) {
    json->Commit();
  }
  // Standard output holds an output already, or the table.
  if (!outputTaken && jsonFile != "-" && csvFile != "-") {
    replay::PrintSweepTable(std::cout, results, static_cast<std::size_t>(top));
  }
  return 0;
}

// The replays' side of the pool: the orders of a single replay are dealt
// out to groups that play side by side, half as many as there are threads.
unsigned GroupsFor(const replay::ThreadPool& pool) {
  return std::clamp(std::max(pool.Threads(), 1u) / 2, 1u, 8u);
}

int RunSweepMode(const Options& options, const replay::Settings& settings,
                 const std::vector<replay::SweepAxis>& axes,
                 const std::vector<replay::OrderRequest>& orders, replay::ThreadPool& pool) {
  if (!options.eventsFile.empty() || !options.chartFile.empty()) {
    UsageError("--events and --chart show one replay; a sweep writes --csv or --json");
  }
  if (!options.trading.breakdown.empty() || !options.trading.equityFile.empty()) {
    UsageError("--breakdown and --equity show one replay; a sweep writes --csv or --json");
  }
  const replay::HeatmapAxes heatmap = replay::ChooseHeatmapAxes(options.heatmap, axes);
  replay::PriceReader reader = OpenPriceReader(options);
  const replay::ReportContext trading =
      Trading(options.trading, replay::ReportContext{options.prices, reader.Kind(), settings});
  replay::SweepLayout layout;
  layout.bars = reader.Kind() == replay::PriceKind::Bars;
  layout.paths = ChosenPaths(options, reader.Kind());
  const double spread = SpreadPoints(options, reader);
  const bool terminal = !options.noProgress && replay::StandardErrorIsTerminal();
  replay::SweepResults results;
  results.axes = axes;
  results.layout = layout;
  results.ranking = RankingOf(options.sweep);
  results.money = trading.money;
  results.grid = replay::GridSize(axes);
  if (RandomSearch(options.sweep)) {
    results.seed = options.sweep.seed.value_or(1);
  }
  std::vector<std::uint64_t> combinations = ChosenCombinations(options.sweep, axes);
  results.replayed = combinations.size();
  const auto shard = ShardOf(options.sweep);
  replay::SweepPart part;
  if (shard) {
    if (options.jsonFile.empty() || !options.csvFile.empty()) {
      UsageError("--shard writes its part with --json PART.json; merge writes the ranking");
    }
    if (shard->second > combinations.size()) {
      UsageError("--shard " + replay::QuoteInput(options.sweep.shard) + ": the sweep has " +
                 std::to_string(combinations.size()) + " combinations, fewer than the parts");
    }
    const auto prices = replay::PriceFileIdentity(options.prices);
    if (!prices) {
      UsageError(
          "--shard: the parts of a sweep are told apart by the contents of the price "
          "file, so it must be a file, not a pipe");
    }
    part.part = shard->first;
    part.parts = shard->second;
    part.identity = replay::IdentifySweep(
        replay::SweepDefinition{settings, orders, *prices, spread, trading.broker, &results});
    combinations = replay::ShareOf(combinations, shard->first, shard->second);
  }
  {
    replay::Progress progress("sweep", terminal);
    results.rows = replay::RunSweep(
        settings, axes, combinations, orders, reader, pool, layout, spread,
        [&](std::uint64_t done, std::uint64_t total) { progress.Update(done, total); },
        trading.broker);
  }
  if (shard) {
    // A part is the rows as they came, for merge to rank with the others.
    part.results = std::move(results);
    replay::OutputFile file("--json", options.jsonFile);
    replay::WritePart(file.Stream(), part);
    file.Commit();
    if (options.jsonFile != "-") {
      std::cout << "Part " << part.part << " of " << part.parts << ": " << part.results.rows.size()
                << " of the sweep's " << part.results.replayed << " combinations, written to "
                << options.jsonFile << "\n";
    }
    return 0;
  }
  replay::RankSweep(results);
  std::unique_ptr<replay::OutputFile> report;
  if (!options.reportFile.empty()) {
    report = std::make_unique<replay::OutputFile>("--report", options.reportFile);
    replay::WriteSweepHtmlReport(report->Stream(), trading, results.axes, results.layout,
                                 results.rows, heatmap);
  }
  const int status =
      ShowSweep(results, options.csvFile, options.jsonFile, options.top, options.reportFile == "-");
  if (report) {
    report->Commit();
  }
  PrintReadingNotes(reader, settings);
  return status;
}

// Whether the file can be read again from its start: not a pipe.
bool Rereadable(replay::PriceReader& reader) {
  char byte = 0;
  std::size_t got = 0;
  return reader.Source() != nullptr && reader.Source()->ReadAt(0, &byte, 1, got);
}

int RunWalkForwardMode(const Options& options, const replay::Settings& settings,
                       const std::vector<replay::SweepAxis>& axes,
                       const std::vector<replay::OrderRequest>& orders, replay::ThreadPool& pool) {
  if (!options.eventsFile.empty() || !options.chartFile.empty()) {
    UsageError("--events and --chart show one replay; a walk-forward writes --csv or --json");
  }
  if (!options.trading.breakdown.empty() || !options.trading.equityFile.empty()) {
    UsageError(
        "--breakdown and --equity show one replay; a walk-forward writes its equity with --csv "
        "or --json");
  }
  // A report's heatmap request is checked before any work.
  const std::optional<replay::HeatmapAxes> heatmap =
      options.reportFile.empty() || axes.empty()
          ? std::nullopt
          : std::optional(replay::ChooseHeatmapAxes(options.heatmap, axes));
  const replay::WalkForwardRequest request =
      replay::ParseWalkForward(options.sweep.walkForward, options.sweep.anchored);
  // The folds follow the days of the file, so it is read twice: its days
  // first, then the replays.
  replay::PriceReader days = OpenPriceReader(options);
  const replay::ReportContext trading =
      Trading(options.trading, replay::ReportContext{options.prices, days.Kind(), settings});
  const std::vector<replay::Path> paths = ChosenPaths(options, days.Kind());
  if (paths.size() > 1) {
    UsageError("--walk-forward chooses on one path: give one --path, not all");
  }
  if (!Rereadable(days)) {
    UsageError(
        "--walk-forward reads the price file twice, its days first: give a file, not a "
        "pipe");
  }
  replay::EngineOptions engine;
  engine.spreadPoints = SpreadPoints(options, days);
  engine.broker = trading.broker;
  const bool terminal = !options.noProgress && replay::StandardErrorIsTerminal();
  replay::PriceCalendar calendar;
  {
    replay::Progress progress("reading the days of " + options.prices,
                              terminal && days.TotalBytes() >= kLargeFile);
    engine.progress = [&](std::uint64_t done, std::uint64_t total) {
      progress.Update(done, total);
    };
    calendar = replay::ScanPrices(days, pool, engine);
  }
  const std::vector<replay::Fold> folds = replay::PlanFolds(request, calendar);
  const std::vector<std::uint64_t> combinations = ChosenCombinations(options.sweep, axes);
  if (folds.size() * combinations.size() > replay::kMostCombinations) {
    UsageError("--walk-forward: " + std::to_string(folds.size()) + " folds of " +
               std::to_string(combinations.size()) + " combinations are more than " +
               std::to_string(replay::kMostCombinations) + " replays of each window");
  }
  replay::PriceReader reader = OpenPriceReader(options);
  replay::WalkForwardResult result;
  {
    replay::Progress progress("walk-forward", terminal);
    engine.progress = [&](std::uint64_t done, std::uint64_t total) {
      progress.Update(done, total);
    };
    result = replay::RunWalkForward(request, folds, settings, axes, combinations,
                                    paths.empty() ? replay::Path::Ohlc : paths.front(), orders,
                                    reader, pool, engine, RankingOf(options.sweep), trading.money);
  }
  std::vector<std::unique_ptr<replay::OutputFile>> files;
  if (!options.csvFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--csv", options.csvFile));
    replay::WriteWalkForwardCsv(files.back()->Stream(), result);
  }
  if (!options.jsonFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--json", options.jsonFile));
    replay::WriteWalkForwardJson(files.back()->Stream(), result);
  }
  if (!options.reportFile.empty()) {
    // The report shows the folds: each window's choice and how it did.
    std::vector<replay::WalkForwardFold> shown;
    for (const replay::FoldResult& fold : result.folds) {
      replay::WalkForwardFold item{
          fold.fold.trainFrom,   fold.fold.trainTo,       fold.fold.testFrom, fold.fold.testTo, {},
          fold.inSample.summary, fold.outOfSample.summary};
      if (fold.chosen) {
        const std::vector<double> values =
            replay::CombinationValues(axes, result.combinations[*fold.chosen]);
        for (std::size_t a = 0; a < axes.size(); ++a) {
          item.chosen.emplace_back(axes[a].setting->name, values[a]);
        }
      }
      shown.push_back(std::move(item));
    }
    replay::SweepLayout layout;
    layout.bars = days.Kind() == replay::PriceKind::Bars;
    layout.paths = paths;
    files.push_back(std::make_unique<replay::OutputFile>("--report", options.reportFile));
    replay::WriteSweepHtmlReport(files.back()->Stream(), trading, axes, layout, {},
                                 heatmap.value_or(replay::HeatmapAxes{}), shown);
  }
  for (auto& file : files) {
    file->Commit();
  }
  if (options.jsonFile != "-" && options.csvFile != "-" && options.reportFile != "-") {
    replay::PrintWalkForward(std::cout, result);
  }
  return 0;
}

int RunOnce(const Options& options, const replay::Settings& settings,
            const std::vector<replay::OrderRequest>& orders, replay::ThreadPool& pool) {
  replay::PriceReader reader = OpenPriceReader(options);
  const bool bars = reader.Kind() == replay::PriceKind::Bars;
  const std::vector<replay::Path> paths = ChosenPaths(options, reader.Kind());
  if (!options.chartFile.empty() && paths.size() > 1) {
    UsageError("--chart draws one replay: choose one --path");
  }
  replay::ReportContext context =
      Trading(options.trading, replay::ReportContext{options.prices, reader.Kind(), settings});
  context.skipped = reader.SkipsBadRows() ? &reader.Skipped() : nullptr;
  context.fileZone =
      !options.format.timezone.empty() ? options.format.timezone : options.format.utcOffset;
  // The report draws every order's prices; the chart only those it draws.
  std::unique_ptr<replay::ChartRecorder> chart;
  if (!options.chartFile.empty() || !options.reportFile.empty()) {
    chart = std::make_unique<replay::ChartRecorder>(
        orders.size(),
        options.reportFile.empty() ? static_cast<std::size_t>(options.chartOrders) : orders.size());
  }
  // Ticks are one replay; bars one per path.
  std::vector<replay::ReplayRequest> requests;
  std::vector<std::string> labels;
  if (bars) {
    for (replay::Path path : paths) {
      requests.push_back(replay::ReplayRequest{settings, path});
      labels.emplace_back(replay::PathName(path));
    }
  } else {
    requests.push_back(replay::ReplayRequest{settings, replay::Path::Ohlc});
    labels.emplace_back("ticks");
  }
  replay::EngineOptions engine;
  engine.spreadPoints = SpreadPoints(options, reader);
  engine.recordEvents = !options.summaryOnly || !options.eventsFile.empty() ||
                        !options.jsonFile.empty() || !options.reportFile.empty();
  engine.broker = context.broker;
  // With several paths the chart and the report follow the first.
  engine.observer = chart.get();
  engine.groups = GroupsFor(pool);
  std::vector<replay::RunResult> runs;
  {
    replay::Progress progress("replaying " + options.prices,
                              !options.noProgress && replay::StandardErrorIsTerminal() &&
                                  reader.TotalBytes() >= kLargeFile);
    engine.progress = [&](std::uint64_t done, std::uint64_t total) {
      progress.Update(done, total);
    };
    runs = replay::RunReplays(reader, pool, orders, requests, engine);
  }
  std::vector<replay::LabelledRun> results;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    results.push_back(replay::LabelledRun{labels[r], std::move(runs[r])});
  }
  for (replay::LabelledRun& run : results) {
    run.statistics = replay::ComputeStatistics(run.result.orders, run.result.span);
  }
  // Every file is written whole before any is renamed into place.
  std::vector<std::unique_ptr<replay::OutputFile>> files;
  if (!options.eventsFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--events", options.eventsFile));
    replay::WriteEventsCsv(files.back()->Stream(), results, context.money);
  }
  if (!options.trading.equityFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--equity", options.trading.equityFile));
    replay::WriteEquityCsv(files.back()->Stream(), context, results);
  }
  if (!options.jsonFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--json", options.jsonFile));
    replay::WriteJson(files.back()->Stream(), context, results);
  }
  if (!options.chartFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--chart", options.chartFile));
    chart->WriteSvg(files.back()->Stream(), results.front().result,
                    settings.params[tarnvex::PointSize],
                    static_cast<std::size_t>(options.chartOrders));
  }
  if (!options.reportFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>("--report", options.reportFile));
    replay::WriteHtmlReport(files.back()->Stream(), context, results, *chart);
  }
  for (auto& file : files) {
    file->Commit();
  }
  PrintReadingNotes(reader, settings);
  if (options.jsonFile == "-" || options.eventsFile == "-" || options.chartFile == "-" ||
      options.trading.equityFile == "-" || options.reportFile == "-") {
    return 0;
  }
  for (const replay::LabelledRun& run : results) {
    const std::string title = results.size() > 1 ? " (path " + run.label + ")" : "";
    if (!options.summaryOnly) {
      if (results.size() > 1) {
        std::cout << "==== path " << run.label << "\n\n";
      }
      replay::PrintEventTables(std::cout, context, run.result);
    }
    replay::PrintSummary(std::cout, run.result.summary, "Summary" + title);
    replay::PrintStatistics(std::cout, context, run);
    std::cout << "\n";
  }
  if (results.size() > 1) {
    replay::PrintPathSensitivity(std::cout, results);
  }
  return 0;
}

void CheckJobs(long long jobs) {
  if (jobs < 0 || jobs > replay::kMostJobs) {
    UsageError("--jobs " + std::to_string(jobs) + ": give 1 to " +
               std::to_string(replay::kMostJobs) + " threads, or 0 for one per core");
  }
}

// inspect compares the prices with the PointSize of the settings, when
// they are given whole.
int RunInspect(const Options& options) {
  CheckJobs(options.jobs);
  replay::InspectRequest request{options.prices, PricesName(options), options.format, 0,
                                 static_cast<unsigned>(options.jobs)};
  if (const auto given = options.overrides.find("PointSize"); given != options.overrides.end()) {
    request.pointSize = given->second;
  } else if (!options.settingsFile.empty()) {
    replay::SettingsBuilder builder;
    builder.LoadToml(options.settingsFile);
    try {
      request.pointSize = builder.Finish().params[tarnvex::PointSize];
    } catch (const replay::InputError&) {
      request.pointSize = 0;  // an incomplete settings file has nothing to compare
    }
  }
  return replay::Inspect(request, std::cout);
}

// How to read the price file; the same for a replay and for inspect.
void AddFormatOptions(CLI::App& app, replay::PriceFormatOptions& format) {
  const char* group = "Price file";
  app.add_option("--columns", format.columns,
                 "the columns by position, for a file without a header (or to override it): "
                 "e.g. time,open,high,low,close,volume; - skips one")
      ->delimiter(',')
      ->group(group);
  app.add_option("--time-format", format.timeFormat,
                 "the layout of the times in the date library's parse syntax, e.g. "
                 "'%m/%d/%Y %H:%M:%S'")
      ->group(group);
  app.add_option("--time-unit", format.timeUnit,
                 "Unix times in s, ms, us or ns (default: by the size of the numbers)")
      ->group(group);
  app.add_option("--timezone", format.timezone,
                 "the times are local times of this zone of the tz database, e.g. "
                 "America/New_York")
      ->group(group);
  app.add_option("--utc-offset", format.utcOffset,
                 "the times are local times this far from UTC, e.g. -05:00")
      ->group(group);
  app.add_flag("--skip-bad-rows", format.skipBadRows,
               "leave out rows that fail instead of refusing the file; they are counted and "
               "reported")
      ->group(group);
}

}  // namespace

// Values the tool checks in its files are checked the same way on the
// command line, before any work.
void CheckOptions(const Options& options) {
  if (options.spread && !(std::isfinite(*options.spread) && *options.spread >= 0)) {
    UsageError("--spread " + replay::Exact(*options.spread) +
               ": the spread is a finite number of points, 0 or more");
  }
  if (options.chartOrders < 0) {
    UsageError("--chart-orders " + std::to_string(options.chartOrders) +
               ": the number of orders to draw is 0 or more");
  }
  if (options.top < 0) {
    UsageError("--top " + std::to_string(options.top) + ": the number of rows is 0 or more");
  }
  CheckJobs(options.jobs);
  std::vector<replay::NamedFile> inputs = {{"the price file", options.prices}};
  if (!options.settingsFile.empty()) {
    inputs.push_back({"the settings file", options.settingsFile});
  }
  if (!options.ordersFile.empty()) {
    inputs.push_back({"the orders file", options.ordersFile});
  }
  std::vector<replay::NamedFile> outputs;
  for (const auto& [option, path] :
       {std::pair{"--events", &options.eventsFile}, std::pair{"--json", &options.jsonFile},
        std::pair{"--chart", &options.chartFile}, std::pair{"--csv", &options.csvFile}}) {
    if (!path->empty()) {
      outputs.push_back({option, *path});
    }
  }
  replay::CheckOutputs(inputs, outputs);
}

// The settings: a file's problems are bad input, the command line's are
// usage.
replay::Settings CollectSettings(const Options& options, std::vector<replay::SweepAxis>& axes) {
  replay::SettingsBuilder builder;
  if (!options.settingsFile.empty()) {
    builder.LoadToml(options.settingsFile);
  }
  try {
    for (const auto& [name, value] : options.overrides) {
      builder.Set(*replay::FindSetting(name), value, "--" + name);
    }
  } catch (const replay::InputError& error) {
    UsageError(error.what());
  }
  for (const std::string& request : options.sweeps) {
    axes.push_back(replay::ParseSweepAxis(request));
    for (std::size_t a = 0; a + 1 < axes.size(); ++a) {
      if (axes[a].setting == axes.back().setting) {
        UsageError("--sweep " + replay::QuoteInput(request) + ": " + axes.back().setting->name +
                   " is swept twice");
      }
    }
    // A swept setting needs no other value.
    if (!builder.IsSet(*axes.back().setting)) {
      builder.Set(*axes.back().setting, axes.back().values.front(), "--sweep");
    }
  }
  // A grid is replayed whole; draws may come from a far larger one.
  if (RandomSearch(options.sweep)) {
    replay::GridSize(axes);
  } else {
    replay::CountCombinations(axes);
  }
  if (options.settingsFile.empty()) {
    try {
      return builder.Finish();
    } catch (const replay::InputError& error) {
      UsageError(error.message());
    }
  }
  return builder.Finish();
}

std::unique_ptr<replay::ThreadPool> StartPool(long long jobs) {
  const unsigned threads = replay::JobsFor(static_cast<unsigned>(jobs));
  try {
    return std::make_unique<replay::ThreadPool>(threads);
  } catch (const std::system_error& error) {
    throw std::runtime_error("cannot start " + std::to_string(threads) +
                             " threads: " + error.code().message() + " (give fewer --jobs)");
  }
}

constexpr const char* kUsageHint = " (see --help)";

// tarnvex-replay merge PART.json...: the parts of one sweep ranked
// together, written as one process writes the sweep.
int Merge(int argc, char** argv) {
  CLI::App app{
      "Ranks the parts of a sweep, written by tarnvex-replay ... --shard K/N --json PART.json, "
      "together: the table, --csv and --json are those one process gives.",
      "tarnvex-replay merge"};
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  std::vector<std::string> files;
  std::string csvFile;
  std::string jsonFile;
  long long top = 20;
  app.add_option("parts", files, "every part of the sweep, once")
      ->type_name("PART.json")
      ->required()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--top", top, "rows of the ranked table to print (20)")->type_name("N");
  app.add_option("--csv", csvFile, "write the ranked table as CSV to FILE")->type_name("FILE");
  app.add_option("--json", jsonFile, "write the ranked table as JSON to FILE")->type_name("FILE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    return app.exit(request);
  } catch (const CLI::ParseError& error) {
    std::cerr << "tarnvex-replay: merge: " << replay::QuoteName(error.what()) << kUsageHint << "\n";
    return 2;
  }
  try {
    if (top < 0) {
      UsageError("--top " + std::to_string(top) + ": the number of rows is 0 or more");
    }
    std::vector<replay::NamedFile> inputs;
    inputs.reserve(files.size());
    for (const std::string& file : files) {
      inputs.push_back({"a part", file});
    }
    std::vector<replay::NamedFile> outputs;
    for (const auto& [option, path] :
         {std::pair{"--csv", &csvFile}, std::pair{"--json", &jsonFile}}) {
      if (!path->empty()) {
        outputs.push_back({option, *path});
      }
    }
    replay::CheckOutputs(inputs, outputs);
    std::vector<replay::SweepPart> parts;
    parts.reserve(files.size());
    for (const std::string& file : files) {
      parts.push_back(replay::ReadPartFile(file));
    }
    replay::SweepResults results = replay::MergeParts(std::move(parts), files);
    replay::RankSweep(results);
    return ShowSweep(results, csvFile, jsonFile, top);
  } catch (const replay::InputError& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 1;
  } catch (const std::invalid_argument& error) {
    std::cerr << "tarnvex-replay: " << error.what() << kUsageHint << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 3;
  }
}

int Main(int argc, char** argv) {
  replay::InstallSignalHandlers();
  replay::CaptureStandardOutput();
  if (argc > 1 && std::string_view(argv[1]) == "merge") {
    return Merge(argc - 1, argv + 1);
  }
  CLI::App app{
      "Plays recorded prices through the Tarnvex library as a host script would, fills stop "
      "losses and take profits as a broker would, and reports every order's life.",
      "tarnvex-replay"};
  app.set_version_flag("--version", "tarnvex-replay " TARNVEX_REPLAY_VERSION
                                    ", built with the Tarnvex library " +
                                        std::to_string(TARNVEX_VERSION_MAJOR) + "." +
                                        std::to_string(TARNVEX_VERSION_MINOR) + "." +
                                        std::to_string(TARNVEX_VERSION_PATCH));
  app.footer(
      "tarnvex-replay merge PART.json... [--top N] [--csv FILE] [--json FILE] ranks the parts "
      "of a sweep run with --shard K/N together (see tarnvex-replay merge --help).");
  Options options;
  // An option given twice takes its last value, so a script's defaults can
  // be overridden by appending options.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("prices", options.prices,
                 "price file: ticks (time, bid, ask), trades (time, price) or bars (time, open, "
                 "high, low, close, optional spread or ask bars); .gz and .zst are unpacked; - "
                 "reads standard input")
      ->required();
  app.add_option("-s,--settings", options.settingsFile,
                 "TOML file setting every switch and setting by its name");
  auto* ordersOption = app.add_option("-o,--orders", options.ordersFile,
                                      "CSV of orders to open: time, type (buy or sell)");
  auto* openOption = app.add_option("--open", options.open, "open one order at the first price")
                         ->check(CLI::IsMember({"buy", "sell"}));
  ordersOption->excludes(openOption);
  app.add_option("--events", options.eventsFile, "write every event as CSV to FILE");
  app.add_option("--json", options.jsonFile,
                 "write the results as JSON to FILE ('-' for standard output)");
  app.add_option("--chart", options.chartFile, "draw the orders as SVG into FILE");
  app.add_option("--chart-orders", options.chartOrders, "draw at most N orders (20)");
  app.add_option("--report", options.reportFile,
                 "write an interactive HTML report into FILE: summary, equity, orders and their "
                 "charts, or a sweep's ranking and heatmap");
  app.add_option("--heatmap", options.heatmap,
                 "sweep report: the two swept settings of the heatmap, NAME,NAME (the first two)");
  app.add_flag("--summary-only", options.summaryOnly, "print the summary without the event tables");
  app.add_flag("--no-progress", options.noProgress, "never draw a progress bar");
  app.add_option("--path", options.path,
                 "bars: the prices inside a bar: ohlc (default), olhc, pessimistic, optimistic, "
                 "close, or all");
  app.add_option("--spread", options.spread, "bars without a spread column: the spread in points");
  app.add_option("--sweep", options.sweeps,
                 "replay every combination: NAME=V1,V2,... or NAME=FROM:TO:STEP (repeatable)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--jobs", options.jobs,
                 "threads that parse the price file and run a sweep (default: one per core)");
  app.add_option("--top", options.top, "sweep: rows of the ranked table to print (20)");
  app.add_option("--csv", options.csvFile, "sweep: write the ranked table as CSV to FILE");
  AddTradingOptions(app, options.trading);
  AddFormatOptions(app, options.format);
  AddSweepOptions(app, options.sweep);
  for (const replay::SettingInfo& setting : replay::AllSettings()) {
    app.add_option_function<double>(
           std::string("--") + setting.name,
           [&options, name = std::string(setting.name)](double value) {
             options.overrides[name] = value;
           },
           setting.help)
        ->group("Settings (override the settings file)");
  }
  // "tarnvex-replay inspect FILE [options]" takes the options of a replay
  // and tells what the tool makes of the file.
  std::vector<char*> arguments(argv, argv + argc);
  const bool inspect = argc > 1 && std::string(argv[1]) == "inspect";
  if (inspect) {
    arguments.erase(arguments.begin() + 1);
    app.name("tarnvex-replay inspect");
  }
  try {
    app.parse(static_cast<int>(arguments.size()), arguments.data());
  } catch (const CLI::CallForHelp& request) {
    return app.exit(request);
  } catch (const CLI::CallForVersion& request) {
    return app.exit(request);
  } catch (const CLI::ParseError& error) {
    std::cerr << "tarnvex-replay: " << replay::QuoteName(error.what()) << kUsageHint << "\n";
    return 2;
  }
  try {
    if (inspect) {
      return RunInspect(options);
    }
    CheckOptions(options);
    std::vector<replay::SweepAxis> axes;
    const replay::Settings settings = CollectSettings(options, axes);
    if (!options.reportFile.empty() && !replay::HtmlReportAvailable()) {
      UsageError(
          "--report: this tarnvex-replay was built without the charting library; run `npm ci` in "
          "tools/replay/report (scripts/deps.sh does) and build it again");
    }
    if (!options.heatmap.empty() && (options.reportFile.empty() || axes.empty())) {
      UsageError("--heatmap chooses the heatmap of a sweep's --report; give --sweep and --report");
    }
    std::vector<replay::OrderRequest> orders;
    if (!options.ordersFile.empty()) {
      orders = replay::ReadOrders(options.ordersFile, replay::OpenFile(options.ordersFile));
    } else if (!options.open.empty()) {
      orders.push_back(
          replay::OrderRequest{replay::kEarliestTime, options.open == "buy" ? 0 : 1, 0});
    } else {
      UsageError("say which orders to open: --orders FILE or --open buy|sell");
    }
    if (axes.empty() && options.sweep.walkForward.empty() && !options.csvFile.empty()) {
      UsageError("--csv writes the ranked table of a sweep; give --sweep");
    }
    CheckSweepOptions(options.sweep, !axes.empty());
    const std::unique_ptr<replay::ThreadPool> pool = StartPool(options.jobs);
    if (!options.sweep.walkForward.empty()) {
      return RunWalkForwardMode(options, settings, axes, orders, *pool);
    }
    return axes.empty() ? RunOnce(options, settings, orders, *pool)
                        : RunSweepMode(options, settings, axes, orders, *pool);
  } catch (const replay::InputError& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 1;
  } catch (const std::invalid_argument& error) {
    std::cerr << "tarnvex-replay: " << error.what() << kUsageHint << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 3;
  }
}

// Whatever escapes the tool's own handlers (an allocation failure while
// setting up the command line) still ends with a message and a failure code.
int main(int argc, char** argv) {
  try {
    const int status = Main(argc, argv);
    // What was printed (help and version included) must reach standard
    // output, or the tool has failed.
    try {
      replay::FlushStandardOutput();
    } catch (const replay::InputError& error) {
      if (status != 0) {
        return status;  // the failure that ended the run is said already
      }
      std::cerr << "tarnvex-replay: " << error.what() << "\n";
      return 1;
    }
    return status;
  } catch (...) {
    std::fputs("tarnvex-replay: unexpected error\n", stderr);
    return 3;
  }
}
