// tarnvex-replay: plays recorded prices through the library's six exports
// as a host script would, simulates the broker's fills at the stop loss and
// take profit, and reports what happened. See docs/replay.md.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chart.h"
#include "compressed_source.h"
#include "csv_reader.h"
#include "input_error.h"
#include "inspect.h"
#include "output_file.h"
#include "progress.h"
#include "report.h"
#include "settings.h"
#include "simulation.h"
#include "sweep.h"

namespace replay = tarnvex::replay;

namespace {

// Files from this size on get a progress bar (on a terminal).
constexpr std::uint64_t kLargeFile = std::uint64_t{32} << 20;

// The command line as parsed. CLI11 writes straight into these fields through references, so one
// object has to outlive the parse. An empty string means the option was not given, and the numbers
// set here are the defaults that the help texts repeat.
struct Options {
  std::string prices;
  std::string settingsFile;
  std::string ordersFile;
  std::string open;
  std::string eventsFile;
  std::string jsonFile;
  std::string chartFile;
  std::string csvFile;
  std::size_t chartOrders = 20;
  std::string path;
  // Optional rather than 0, because --spread 0 is a valid answer while leaving the option out is
  // an error for files that carry no spread of their own.
  std::optional<double> spread;
  std::vector<std::string> sweeps;
  // 0 stands for "not given"; the code that starts threads then picks the number itself.
  unsigned jobs = 0;
  std::size_t top = 20;
  bool summaryOnly = false;
  bool noProgress = false;
  // Setting values from the command line, by setting name. They wait here until the settings file
  // has been loaded, so that they win wherever they stood on the command line.
  std::map<std::string, double> overrides;
  // How to read the price file.
  replay::PriceFormatOptions format;
};

// Compares with the exact spelling of PathName, so "OHLC" does not match "ohlc". Returns nullopt
// for an unknown name and leaves the message to the caller. The word "all" is not looked up here;
// ChosenPaths handles it first.
std::optional<replay::Path> PathByName(const std::string& name) {
  for (replay::Path path : replay::kAllPaths) {
    if (name == replay::PathName(path)) {
      return path;
    }
  }
  return std::nullopt;
}

// Ends the run with exit code 2 through the std::invalid_argument handler in Main. Because it
// never returns, callers may dereference an optional right after the check that calls it.
[[noreturn]] void UsageError(const std::string& message) { throw std::invalid_argument(message); }

// The price file as messages name it.
std::string PricesName(const Options& options) {
  return options.prices == "-" ? "standard input" : options.prices;
}

// Opens the input and binds it to the format options. Which modes and options apply depends on
// what the reader finds in the file, so both run modes call this before they check --path and
// --spread.
replay::PriceReader OpenPriceReader(const Options& options) {
  return {PricesName(options), replay::OpenPrices(options.prices, PricesName(options)),
          options.format};
}

// A trades file has one price a row, read as the bid; the host quotes the
// ask --spread points above it.
double TradesSpread(const Options& options, const replay::PriceReader& reader,
                    const replay::Settings& settings) {
  // Ticks with their own ask, and bars, need no added spread. The 0 is then not used, since the
  // callers test AskFromSpread() again before they add it.
  if (!reader.AskFromSpread()) {
    return 0;
  }
  if (!options.spread) {
    UsageError(options.prices +
               " is a trades file (one price a row): give the spread in points with "
               "--spread POINTS");
  }
  // Points become a price distance here: 2 points at a PointSize of 0.0001 give 0.0002, ready to
  // be added to a bid.
  return *options.spread * settings.params[PointSize];
}

// Builds full quotes for one block of trades: the price is kept as the bid and the ask is bid +
// spread, so 1.1000 with 0.0002 becomes 1.1000/1.1002. The result is a view into the caller's
// buffer, which must outlive it and is overwritten by the next call. Reusing one buffer avoids an
// allocation for each block.
std::span<const replay::Quote> AskFromSpread(std::span<const replay::Quote> trades, double spread,
                                             std::vector<replay::Quote>& quotes) {
  quotes.resize(trades.size());
  for (std::size_t i = 0; i < trades.size(); ++i) {
    quotes[i] = replay::Quote{trades[i].time, trades[i].bid, trades[i].bid + spread};
  }
  return quotes;
}

// Said on standard error once the run is done: a PointSize that does not
// fit the prices, and the rows --skip-bad-rows left out.
void PrintReadingNotes(const replay::PriceReader& reader, const replay::Settings& settings) {
  // An empty text means that there is nothing to warn about.
  const std::string warning =
      replay::PointSizeWarning(reader.Name(), reader.Layout(), settings.params[PointSize]);
  if (!warning.empty()) {
    std::cerr << "tarnvex-replay: " << warning << "\n";
  }
  if (reader.SkipsBadRows()) {
    reader.Skipped().Print(std::cerr, reader.Name());
  }
}

// Decides how many replays a price file gets. Ticks return an empty list, because they leave no
// order of prices inside a bar to choose; bars return one path, or all of them for --path all.
// Callers that loop over the paths therefore do nothing for ticks.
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
  // A misspelt path stops the run instead of falling back to ohlc, which would give plausible
  // results for the wrong question.
  if (!path) {
    UsageError("--path: '" + options.path +
               "' is none of ohlc, olhc, pessimistic, optimistic, close, all");
  }
  return {*path};
}

// The spread for bars that have none of their own. It stays in points, unlike the result of
// TradesSpread, which is a price distance. The 0 at the end is reached only when the file has a
// spread column and --spread was not given.
double BarSpread(const Options& options, const replay::PriceReader& reader) {
  if (!reader.HasSpread() && !options.spread) {
    UsageError(options.prices +
               " is a bar file without a spread column: give the spread in points with "
               "--spread POINTS");
  }
  return options.spread.value_or(0);
}

// Loads the whole price file into memory first, since every combination replays the same rows,
// then runs the sweep, ranks it and writes the results. RunOnce in contrast passes each block on
// and keeps none.
int RunSweepMode(const Options& options, const replay::Settings& settings,
                 const std::vector<replay::SweepAxis>& axes,
                 const std::vector<replay::OrderRequest>& orders) {
  if (!options.eventsFile.empty() || !options.chartFile.empty()) {
    UsageError("--events and --chart show one replay; a sweep writes --csv or --json");
  }
  replay::PriceReader reader = OpenPriceReader(options);
  const double tradesSpread = TradesSpread(options, reader, settings);
  replay::SweepPrices prices;
  prices.kind = reader.Kind();
  prices.paths = ChosenPaths(options, reader.Kind());
  const bool terminal = !options.noProgress && replay::StandardErrorIsTerminal();
  {
    // The inner scope ends the reading bar before the sweep's own bar is created, so the two do
    // not share the terminal line.
    replay::Progress progress("reading " + options.prices,
                              terminal && reader.TotalBytes() >= kLargeFile);
    if (prices.kind == replay::PriceKind::Ticks) {
      // About one row for every 40 bytes; a guess that spares most of the
      // copying as the list grows.
      prices.quotes.reserve(static_cast<std::size_t>(reader.TotalBytes() / 40));
      // Declared outside the callback so that its memory is reused from block to block.
      std::vector<replay::Quote> quoted;
      replay::ReadTicks(reader, options.jobs,
                        [&](std::span<const replay::Quote> quotes, std::uint64_t bytes) {
                          if (reader.AskFromSpread()) {
                            quotes = AskFromSpread(quotes, tradesSpread, quoted);
                          }
                          // The rows are copied because the span may point into quoted, which the
                          // next block overwrites.
                          prices.quotes.insert(prices.quotes.end(), quotes.begin(), quotes.end());
                          progress.Update(bytes, reader.TotalBytes());
                        });
    } else {
      // Checked before the first row is read, so a bar file without any spread fails at once and
      // not after a long read.
      prices.spreadPoints = BarSpread(options, reader);
      replay::ReadBars(reader, options.jobs,
                       [&](std::span<const replay::Bar> bars, std::uint64_t bytes) {
                         prices.bars.insert(prices.bars.end(), bars.begin(), bars.end());
                         progress.Update(bytes, reader.TotalBytes());
                       });
    }
  }
  std::vector<replay::SweepRow> rows;
  {
    replay::Progress progress("sweep", terminal);
    rows = replay::RunSweep(
        settings, axes, orders, prices, options.jobs,
        [&](std::size_t done, std::size_t total) { progress.Update(done, total); });
  }
  // Ranks the rows in place. It has to come before the writers and the table, which take the rows
  // in the order they find them; --top then cuts off the best ones.
  replay::RankSweep(rows);
  std::unique_ptr<replay::OutputFile> csv;
  std::unique_ptr<replay::OutputFile> json;
  if (!options.csvFile.empty()) {
    csv = std::make_unique<replay::OutputFile>(options.csvFile);
    replay::WriteSweepCsv(csv->Stream(), axes, prices, rows);
  }
  if (!options.jsonFile.empty()) {
    json = std::make_unique<replay::OutputFile>(options.jsonFile);
    replay::WriteSweepJson(json->Stream(), axes, prices, rows);
  }
  // Both files are filled before either is committed, so an error while writing the JSON leaves
  // the CSV uncommitted too.
  if (csv) {
    csv->Commit();
  }
  if (json) {
    json->Commit();
  }
  // With '-' standard output carries the data itself, and a table printed after it would spoil it
  // for the script that reads it.
  if (options.jsonFile != "-" && options.csvFile != "-") {
    replay::PrintSweepTable(std::cout, axes, prices, rows, options.top);
  }
  PrintReadingNotes(reader, settings);
  return 0;
}

// Replays the file once and reports it. Rows flow from the reader through one callback into the
// simulations, so memory does not grow with the price rows. Ticks go through OrderGroups and give
// one result; bars go through one Simulation for each path and give one result each.
int RunOnce(const Options& options, const replay::Settings& settings,
            const std::vector<replay::OrderRequest>& orders) {
  replay::PriceReader reader = OpenPriceReader(options);
  const double tradesSpread = TradesSpread(options, reader, settings);
  const std::vector<replay::Path> paths = ChosenPaths(options, reader.Kind());
  // All simulations are handed the same recorder, so a second path would mix its prices into the
  // first one's chart. Ticks have no paths and pass.
  if (!options.chartFile.empty() && paths.size() > 1) {
    UsageError("--chart draws one replay: choose one --path");
  }
  replay::ReportContext context{options.prices, reader.Kind(), settings};
  // The context keeps a pointer to the reader's own count, so the reader must outlive it. It is
  // set before any row is read and looked at only by the reports afterwards.
  context.skipped = reader.SkipsBadRows() ? &reader.Skipped() : nullptr;
  std::unique_ptr<replay::ChartRecorder> chart;
  if (!options.chartFile.empty()) {
    chart = std::make_unique<replay::ChartRecorder>(orders.size());
  }
  // Events are kept unless nobody will read them: only --summary-only without --events and --json
  // turns this off. --chart does not count, as it has its own recorder.
  const bool record =
      !options.summaryOnly || !options.eventsFile.empty() || !options.jsonFile.empty();
  std::vector<std::unique_ptr<replay::Simulation>> simulations;
  replay::RunResult tickResult;
  const std::size_t runs = paths.size();
  // Runs zero times for ticks, whose paths are empty; the groups below do that work.
  for (std::size_t r = 0; r < runs; ++r) {
    simulations.push_back(
        std::make_unique<replay::Simulation>(settings, orders, record, chart.get()));
  }
  {
    replay::Progress progress("replaying " + options.prices,
                              !options.noProgress && replay::StandardErrorIsTerminal() &&
                                  reader.TotalBytes() >= kLargeFile);
    // The file is parsed on several threads, block by block; the
    // simulations take the rows in file order on this thread.
    if (reader.Kind() == replay::PriceKind::Ticks) {
      // The orders are dealt out to groups that play each block side by side.
      const unsigned cores = options.jobs > 0 ? options.jobs : std::thread::hardware_concurrency();
      // Half the threads go to the groups, between 1 and 8, which leaves the rest for parsing: 8
      // give 4 groups, 32 give 8. The lower bound also covers hardware_concurrency() returning 0
      // when it cannot tell.
      replay::OrderGroups groups(settings, orders, record, chart.get(),
                                 std::clamp(cores / 2, 1u, 8u));
      std::vector<replay::Quote> quoted;
      replay::ReadTicks(reader, options.jobs,
                        [&](std::span<const replay::Quote> quotes, std::uint64_t bytes) {
                          if (reader.AskFromSpread()) {
                            quotes = AskFromSpread(quotes, tradesSpread, quoted);
                          }
                          // The groups must be done with the span when this returns, since the
                          // next block reuses the buffer behind it.
                          groups.Ticks(quotes);
                          progress.Update(bytes, reader.TotalBytes());
                        });
      tickResult = groups.Finish();
    } else {
      const double spread = BarSpread(options, reader);
      replay::ReadBars(reader, options.jobs,
                       [&](std::span<const replay::Bar> bars, std::uint64_t bytes) {
                         for (const replay::Bar& bar : bars) {
                           // NaN marks a bar without a spread of its own. Such a bar takes the
                           // --spread value, while a number in the file wins over --spread.
                           const double barSpread = std::isnan(bar.spread) ? spread : bar.spread;
                           // One pass over the file feeds every path, so --path all reads and
                           // parses the prices once.
                           for (std::size_t r = 0; r < runs; ++r) {
                             simulations[r]->OnBar(bar, paths[r], barSpread);
                           }
                         }
                         progress.Update(bytes, reader.TotalBytes());
                       });
    }
  }
  // Brings both kinds to one list, so that the writers below need not know whether ticks or bars
  // were replayed. It has at least one entry, which the chart relies on when it takes the front.
  std::vector<replay::LabelledRun> results;
  if (reader.Kind() == replay::PriceKind::Ticks) {
    results.push_back(replay::LabelledRun{"ticks", std::move(tickResult)});
  } else {
    for (std::size_t r = 0; r < runs; ++r) {
      results.push_back(replay::LabelledRun{replay::PathName(paths[r]), simulations[r]->Finish()});
    }
  }
  // Every file is written whole before any is renamed into place.
  std::vector<std::unique_ptr<replay::OutputFile>> files;
  if (!options.eventsFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>(options.eventsFile));
    replay::WriteEventsCsv(files.back()->Stream(), results);
  }
  if (!options.jsonFile.empty()) {
    files.push_back(std::make_unique<replay::OutputFile>(options.jsonFile));
    replay::WriteJson(files.back()->Stream(), context, results);
  }
  if (chart) {
    files.push_back(std::make_unique<replay::OutputFile>(options.chartFile));
    chart->WriteSvg(files.back()->Stream(), results.front().result, settings.params[PointSize],
                    options.chartOrders);
  }
  // Reached only when every writer has returned; an exception before this point commits none of
  // the files.
  for (auto& file : files) {
    file->Commit();
  }
  // The notes go to standard error, so they come before the early return and are seen even when
  // standard output carries data.
  PrintReadingNotes(reader, settings);
  if (options.jsonFile == "-" || options.eventsFile == "-" || options.chartFile == "-") {
    return 0;
  }
  for (const replay::LabelledRun& run : results) {
    // The path is named only when there are several; a single replay is titled plain "Summary".
    const std::string title = results.size() > 1 ? " (path " + run.label + ")" : "";
    if (!options.summaryOnly) {
      if (results.size() > 1) {
        std::cout << "==== path " << run.label << "\n\n";
      }
      replay::PrintEventTables(std::cout, context, run.result);
    }
    replay::PrintSummary(std::cout, run.result.summary, "Summary" + title);
    std::cout << "\n";
  }
  if (results.size() > 1) {
    replay::PrintPathSensitivity(std::cout, results);
  }
  return 0;
}

// inspect compares the prices with the PointSize of the settings, when
// they are given whole.
int RunInspect(const Options& options) {
  // The 0 is the point size until one is found below, and means that there is none to compare
  // with.
  replay::InspectRequest request{options.prices, PricesName(options), options.format, 0,
                                 options.jobs};
  // The command line is asked first, as in a replay. With --PointSize given, the settings file is
  // not even opened.
  if (const auto given = options.overrides.find("PointSize"); given != options.overrides.end()) {
    request.pointSize = given->second;
  } else if (!options.settingsFile.empty()) {
    replay::SettingsBuilder builder;
    // Outside the try on purpose: a syntax error or an unknown key still ends the run with a
    // message. Only Finish(), which demands every setting, may fail quietly.
    builder.LoadToml(options.settingsFile);
    try {
      request.pointSize = builder.Finish().params[PointSize];
    } catch (const replay::InputError&) {
      request.pointSize = 0;  // an incomplete settings file has nothing to compare
    }
  }
  // What Inspect returns becomes the exit code of the program.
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

// Parses the command line, merges the settings, collects the orders and hands over to one of three
// modes: inspect, sweep or single replay. Settings are applied in a fixed order: the file, then
// the command line, then a first value for swept settings that are still unset.
int Main(int argc, char** argv) {
  CLI::App app{
      "Plays recorded prices through the Tarnvex library as a host script would, fills stop "
      "losses and take profits as a broker would, and reports every order's life.",
      "tarnvex-replay"};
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
  // Makes the parser refuse both together, so the code below can test them in either order.
  ordersOption->excludes(openOption);
  app.add_option("--events", options.eventsFile, "write every event as CSV to FILE");
  app.add_option("--json", options.jsonFile,
                 "write the results as JSON to FILE ('-' for standard output)");
  app.add_option("--chart", options.chartFile, "draw the orders as SVG into FILE");
  app.add_option("--chart-orders", options.chartOrders, "draw at most N orders (20)");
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
  AddFormatOptions(app, options.format);
  // Gives every known setting an option of its own name, such as --PointSize. A setting added to
  // AllSettings appears here without further code.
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
  // Only the first argument counts as the command. A price file that is itself called "inspect"
  // can be given as "./inspect".
  const bool inspect = argc > 1 && std::string(argv[1]) == "inspect";
  if (inspect) {
    // Removes the word so that the parser does not take it for the price file. The program name
    // stays at index 0, where the parser expects it.
    arguments.erase(arguments.begin() + 1);
    app.name("tarnvex-replay inspect");
  }
  try {
    app.parse(static_cast<int>(arguments.size()), arguments.data());
  } catch (const CLI::ParseError& error) {
    // Requests for help arrive here as well; exit() prints the fitting text and returns the code
    // for it, 0 for help.
    return app.exit(error);
  }
  try {
    if (inspect) {
      return RunInspect(options);
    }
    replay::SettingsBuilder builder;
    if (!options.settingsFile.empty()) {
      builder.LoadToml(options.settingsFile);
    }
    for (const auto& [name, value] : options.overrides) {
      // The keys were all registered from AllSettings, which is why the pointer is used without a
      // test for null.
      builder.Set(*replay::FindSetting(name), value, "--" + name);
    }
    std::vector<replay::SweepAxis> axes;
    for (const std::string& request : options.sweeps) {
      axes.push_back(replay::ParseSweepAxis(request));
      // Compares the new axis, already at the back, with those before it. The first axis has none
      // before it: 0 + 1 < 1 is false. Settings are compared by address, as entries of one table.
      for (std::size_t a = 0; a + 1 < axes.size(); ++a) {
        if (axes[a].setting == axes.back().setting) {
          UsageError("--sweep '" + request + "': " + axes.back().setting->name + " is swept twice");
        }
      }
      // A swept setting needs no other value.
      if (!builder.IsSet(*axes.back().setting)) {
        // Fills the gap so that Finish() accepts the settings: --sweep StepPoints=10,20 alone puts
        // 10 here. A value from the file or the command line is left as it is.
        builder.Set(*axes.back().setting, axes.back().values.front(), "--sweep");
      }
    }
    // From here on the settings are complete and fixed; an unset one has ended the run before any
    // price or order file is opened.
    const replay::Settings settings = builder.Finish();
    std::vector<replay::OrderRequest> orders;
    if (!options.ordersFile.empty()) {
      orders = replay::ReadOrders(options.ordersFile, replay::OpenFile(options.ordersFile));
    } else if (!options.open.empty()) {
      orders.push_back(
          replay::OrderRequest{replay::kEarliestTime, options.open == "buy" ? 0 : 1, 0});
    } else {
      UsageError("say which orders to open: --orders FILE or --open buy|sell");
    }
    if (!axes.empty()) {
      return RunSweepMode(options, settings, axes, orders);
    }
    // The counterpart of the check in RunSweepMode: an option that would have no effect is refused
    // instead of ignored.
    if (!options.csvFile.empty()) {
      UsageError("--csv writes the ranked table of a sweep; give --sweep");
    }
    return RunOnce(options, settings, orders);
  } catch (const replay::InputError& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 1;
  } catch (const std::invalid_argument& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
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
    return Main(argc, argv);
  } catch (...) {
    // A fixed text through fputs needs no string to be built, which matters when memory has run
    // out.
    std::fputs("tarnvex-replay: unexpected error\n", stderr);
    return 3;
  }
}
