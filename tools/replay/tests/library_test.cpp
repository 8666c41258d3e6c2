// The replay engine through its public interface alone, as a C++ program
// or the Python package uses it: prices from memory give what the same
// prices from a file give, a run can be stopped, and every error is typed
// and says where.
#include <gtest/gtest.h>
#include <tarnvex/replay/options.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "replay_tool.h"

namespace tarnvex::replay {
namespace {

// The shipped sample's folder.
const std::string& SampleDir() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string folder = REPLAY_SAMPLE_DIR;
  return folder;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end: January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, where plain division would round towards zero: year -1
  // falls in era -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. The factor 153 / 5 follows the pattern of 31 and 30 days that repeats
  // every five months from March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2024-03-07: era 5, year 24, day 6 of the year, so doe is 8772 and the result is 730485 +
  // 8772 - 719468 = 19789.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2024-03-07T00:00:16.276Z" in nanoseconds, as a notebook's DataFrame
// holds it.
std::int64_t Nanoseconds(const std::string& text) {
  // Reads digits at a fixed place, so the text must have two-digit months, days and times. A zero
  // in front does no harm, as stoll reads base ten.
  const auto number = [&](std::size_t at, std::size_t digits) {
    return std::stoll(text.substr(at, digits));
  };
  std::int64_t ns = (DaysFromCivil(number(0, 4), static_cast<unsigned>(number(5, 2)),
                                   static_cast<unsigned>(number(8, 2))) *
                         86400 +
                     number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2)) *
                    1'000'000'000;
  if (text.size() > 20 && text[19] == '.') {
    std::string fraction = text.substr(20, text.find('Z') - 20);
    // Pads to nine digits so that the fraction counts nanoseconds: '276' becomes 276000000.
    // Working in whole numbers keeps the time exact, which a double of this size could not.
    fraction.resize(9, '0');
    ns += std::stoll(fraction);
  }
  return ns;
}

// A CSV of a header and numbers, column by column: the times in
// nanoseconds, the rest as doubles.
struct Columns {
  // The time column stands apart from the others: values[i] belongs to names[i], and neither
  // counts the time.
  std::vector<std::int64_t> time;
  std::vector<std::vector<double>> values;
  std::vector<std::string> names;
  // A view into this object, valid while it lives and its columns do not change. An unknown name
  // gives an empty view, so AsPrices can ask for every column a file might have.
  [[nodiscard]] std::span<const double> Of(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        return values[i];
      }
    }
    return {};
  }
};

Columns ReadColumns(const std::string& path) {
  std::ifstream in(path);
  Columns columns;
  std::string line;
  std::getline(in, line);
  std::stringstream header(line);
  std::string name;
  std::getline(header, name, ',');  // the time
  while (std::getline(header, name, ',')) {
    columns.names.push_back(name);
  }
  // There must be one vector per name before the rows are read, since the loop over them decides
  // how many fields of a row are taken.
  columns.values.resize(columns.names.size());
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::string field;
    std::getline(row, field, ',');
    columns.time.push_back(Nanoseconds(field));
    for (std::vector<double>& values : columns.values) {
      std::getline(row, field, ',');
      values.push_back(std::stod(field));
    }
  }
  return columns;
}

// Works for ticks, trades and bars alike: the columns that a file lacks stay empty. The prices
// refer to the data of c, so c has to outlive them.
PriceColumns AsPrices(const Columns& c) {
  PriceColumns prices;
  prices.time = c.time;
  prices.bid = c.Of("bid");
  prices.ask = c.Of("ask");
  prices.price = c.Of("price");
  prices.open = c.Of("open");
  prices.high = c.Of("high");
  prices.low = c.Of("low");
  prices.close = c.Of("close");
  prices.spread = c.Of("spread");
  prices.askOpen = c.Of("ask_open");
  prices.askHigh = c.Of("ask_high");
  prices.askLow = c.Of("ask_low");
  prices.askClose = c.Of("ask_close");
  return prices;
}

// Goes through the same builder as any other settings, so the tests use what the sample's files
// say.
Settings SettingsFile(const std::string& name) {
  SettingsBuilder builder;
  builder.LoadToml(SampleDir() + "/" + name);
  return builder.Finish();
}

// The request of a case, on the file or on the same prices in memory under
// the file's name, so that every output names them alike.
Request RequestFor(const std::string& file, const std::string& settings) {
  Request request;
  request.prices = PriceSource::File(file);
  request.settings = SettingsFile(settings);
  request.orders = ReadOrdersFile(SampleDir() + "/orders.csv");
  request.jobs = 3;
  return request;
}

// The members from paths on have defaults, so a case spells out just what sets it apart.
struct SameCase {
  const char* what;
  std::string file;
  const char* settings;
  std::vector<Path> paths = {};
  std::vector<std::string> sweep = {};
  std::optional<double> spread = {};
  bool walkForward = false;
};

// Every output a front writes of the run.
std::string Outputs(const Request& request, bool walkForward) {
  std::ostringstream out;
  // This has to be asked first: a walk-forward has sweep axes as well and would otherwise be run
  // as a plain sweep.
  if (walkForward) {
    const WalkForwardResult result = WalkForward(request);
    WriteJson(out, result);
    WriteCsv(out, result);
    WriteText(out, result);
  } else if (!request.axes.empty()) {
    const SweepResult result = Sweep(request);
    WriteJson(out, result.table);
    WriteCsv(out, result.table);
  } else {
    const ReplayResult result = Replay(request);
    WriteJson(out, result);
    WriteEventsCsv(out, result);
    WriteEquityCsv(out, result);
    WriteText(out, result);
  }
  return out.str();
}

TEST(ReplayLibrary, PricesFromMemoryGiveWhatTheFileGives) {
  replay_test::ScratchDir dir;
  const std::string askBars = dir.Write(
      "ask-bars.csv",
      "time,open,high,low,close,ask_open,ask_high,ask_low,ask_close\n"
      "2024-03-07T08:00:00Z,1.08500,1.08560,1.08440,1.08520,1.08512,1.08575,1.08452,1.08531\n"
      "2024-03-07T08:01:00Z,1.08520,1.08900,1.08100,1.08200,1.08530,1.08915,1.08111,1.08212\n"
      "2024-03-07T13:30:00Z,1.08200,1.08330,1.08050,1.08300,1.08214,1.08342,1.08063,1.08311\n"
      "2024-03-08T02:00:00Z,1.08300,1.08400,1.07000,1.07100,1.08313,1.08415,1.07012,1.07111\n");
  const std::string trades = dir.Write("trades.csv",
                                       "time,price\n"
                                       "2024-03-07T08:00:00.5Z,1.0850\n"
                                       "2024-03-07T08:00:01.25Z,1.0900\n"
                                       "2024-03-07T13:30:00Z,1.0700\n"
                                       "2024-03-08T02:00:00Z,1.0750\n"
                                       "2024-03-08T09:15:00.125Z,1.0800\n");
  const std::vector<SameCase> cases = {
      {"ticks, step ladder", SampleDir() + "/ticks.csv", "step.toml"},
      {"ticks, stealth and safe", SampleDir() + "/ticks.csv", "safe.toml"},
      {"bars with a spread column, every path",
       SampleDir() + "/bars-1m.csv",
       "fibonacci.toml",
       {std::begin(kAllPaths), std::end(kAllPaths)}},
      {"bars of the bid and of the ask", askBars, "stealth.toml", {Path::Pessimistic}},
      {"trades and a spread", trades, "stealth.toml", {}, {}, 2.5},
      {"a sweep", SampleDir() + "/ticks.csv", "stealth.toml", {}, {"StepPoints=30:90:20"}},
      {"a walk-forward",
       SampleDir() + "/ticks.csv",
       "step.toml",
       {},
       {"StepPoints=30,60"},
       {},
       true},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One request serves both runs and just its prices are exchanged in between, so a difference
    // in the output comes from the source of the prices.
    Request request = RequestFor(c.file, c.settings);
    request.paths = c.paths;
    request.spread = c.spread;
    for (const std::string& axis : c.sweep) {
      request.axes.push_back(ParseSweepAxis(axis));
    }
    if (c.walkForward) {
      request.walkForward = ParseWalkForward("3d:1d", false);
    }
    const std::string fromFile = Outputs(request, c.walkForward);
    // Kept in a variable of its own, because the prices in memory refer to it during the second
    // run.
    const Columns columns = ReadColumns(c.file);
    request.prices = PriceSource::Memory(AsPrices(columns), c.file);
    const std::string fromMemory = Outputs(request, c.walkForward);
    // Two empty outputs would be equal too; this makes sure that there was something to compare.
    EXPECT_GT(fromFile.size(), 100U);
    EXPECT_EQ(fromMemory, fromFile);
  }
}

TEST(ReplayLibrary, PricesFromMemoryAreInspectedAsTheirFileIs) {
  replay_test::ScratchDir dir;
  // Two days apart for a gap; a trade written with a padding zero.
  const std::string ticks = dir.Write("ticks.csv",
                                      "time,bid,ask\n"
                                      "2024-03-07T00:00:00Z,1.08493,1.08509\n"
                                      "2024-03-07T00:00:01.25Z,1.08495,1.0851\n"
                                      "2024-03-09T00:00:02Z,1.085,1.0852\n");
  const std::string trades = dir.Write("trades.csv",
                                       "time,price\n"
                                       "2024-03-07T08:00:00Z,100.50\n"
                                       "2024-03-07T08:00:01Z,100.25\n");
  for (const std::string& file : {ticks, trades, SampleDir() + "/bars-1m.csv"}) {
    SCOPED_TRACE(file);
    Request request = RequestFor(file, "stealth.toml");
    const InspectResult fromFile = Inspect(request);
    const Columns columns = ReadColumns(file);
    request.prices = PriceSource::Memory(AsPrices(columns), "frame");
    const InspectResult fromMemory = Inspect(request);
    EXPECT_TRUE(fromMemory.inMemory && fromMemory.rowsRead && !fromMemory.refusal);
    EXPECT_EQ(fromMemory.kind, fromFile.kind);
    EXPECT_EQ(fromMemory.trades, fromFile.trades);
    EXPECT_EQ(fromMemory.spreadColumn, fromFile.spreadColumn);
    EXPECT_EQ(fromMemory.rows, fromFile.rows);
    EXPECT_EQ(fromMemory.first, fromFile.first);
    EXPECT_EQ(fromMemory.last, fromFile.last);
    EXPECT_EQ(fromMemory.gaps, fromFile.gaps);
    EXPECT_EQ(fromMemory.medianSpread, fromFile.medianSpread);
    EXPECT_EQ(fromMemory.decimals, fromFile.decimals);
    EXPECT_EQ(fromMemory.suggestedPointSize, fromFile.suggestedPointSize);
    EXPECT_EQ(fromMemory.pointSizeFits, fromFile.pointSizeFits);
    EXPECT_EQ(fromMemory.names.front(), "time");
  }
  // A row out of order is the refusal, not a throw, as for a file.
  const std::vector<std::int64_t> times = {2'000'000'000, 1'000'000'000};
  const std::vector<double> bid = {1.1, 1.1};
  const std::vector<double> ask = {1.2, 1.2};
  PriceColumns columns;
  columns.time = times;
  columns.bid = bid;
  columns.ask = ask;
  Request request = RequestFor(ticks, "stealth.toml");
  request.prices = PriceSource::Memory(columns, "frame");
  const InspectResult refused = Inspect(request);
  ASSERT_TRUE(refused.refusal.has_value());
  EXPECT_EQ(refused.refusal->line(), 2U);
  EXPECT_FALSE(refused.rowsRead);
}

// The combinations a front keeps are the only ones replayed, each with the
// figures the whole grid gives it; a random search draws from them alone.
TEST(ReplayLibrary, AKeptSubsetOfTheGridReplaysOnlyThoseCombinations) {
  Request request = RequestFor(SampleDir() + "/ticks.csv", "stealth.toml");
  request.axes.push_back(ParseSweepAxis("StepPoints=30:90:10"));
  request.axes.push_back(ParseSweepAxis("UseTrailing=0,1"));
  const SweepResult whole = Sweep(request);
  request.search.kept = std::vector<std::uint64_t>{1, 4, 5, 12};
  const SweepResult kept = Sweep(request);
  ASSERT_EQ(kept.table.rows.size(), 4U);
  EXPECT_EQ(kept.table.replayed, 4U);
  EXPECT_EQ(kept.table.grid, 14U);
  for (const SweepRow& row : kept.table.rows) {
    const auto same =
        std::find_if(whole.table.rows.begin(), whole.table.rows.end(),
                     [&](const SweepRow& r) { return r.combination == row.combination; });
    ASSERT_NE(same, whole.table.rows.end());
    EXPECT_EQ(row.values, same->values);
    EXPECT_EQ(row.rankKey, same->rankKey);
    EXPECT_EQ(row.perPath.front().orders, same->perPath.front().orders);
  }
  request.search.random = true;
  request.search.budget = 2;
  request.search.seed = 7;
  const SweepResult drawn = Sweep(request);
  ASSERT_EQ(drawn.table.rows.size(), 2U);
  for (const SweepRow& row : drawn.table.rows) {
    EXPECT_TRUE(row.combination == 1 || row.combination == 4 || row.combination == 5 ||
                row.combination == 12)
        << row.combination;
  }
  // Out of the grid, out of order or twice.
  request.search = Search{};
  for (const std::vector<std::uint64_t>& bad :
       {std::vector<std::uint64_t>{3, 14}, std::vector<std::uint64_t>{4, 2},
        std::vector<std::uint64_t>{2, 2}}) {
    request.search.kept = bad;
    try {
      Sweep(request);
      ADD_FAILURE() << "kept combinations out of the grid or of order were replayed";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), "constraint");
    }
  }
}

// A kept grid, whole or drawn from, runs in parts that carry the kept
// combinations: merged they are the sweep of one process; a part whose
// list was edited, or of another list, is refused.
TEST(ReplayLibrary, PartsOfAKeptGridMergeIntoTheWholeSweep) {
  Request request = RequestFor(SampleDir() + "/ticks.csv", "stealth.toml");
  request.axes.push_back(ParseSweepAxis("StepPoints=30:90:10"));
  request.axes.push_back(ParseSweepAxis("UseTrailing=0,1"));
  request.ranking.neighbours = true;
  request.search.kept = std::vector<std::uint64_t>{0, 3, 4, 7, 8, 11, 13};
  const auto texts = [&](std::size_t count) {
    std::vector<std::string> parts;
    for (std::size_t k = 1; k <= count; ++k) {
      request.shard = Shard{k, count};
      std::ostringstream text;
      WritePart(text, SweepShard(request));
      parts.push_back(text.str());
    }
    request.shard.reset();
    return parts;
  };
  const auto merged = [](const std::vector<std::string>& parts) {
    std::vector<SweepPart> read;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      names.push_back("part " + std::to_string(k + 1));
      read.push_back(ReadPart(names.back(), parts[k]));
    }
    std::ostringstream json;
    WriteJson(json, MergeParts(std::move(read), names));
    return json.str();
  };
  for (const bool random : {false, true}) {
    SCOPED_TRACE(random ? "drawn" : "whole");
    request.search.random = random;
    request.search.budget = random ? 5 : 0;
    std::ostringstream one;
    WriteJson(one, Sweep(request).table);
    const std::vector<std::string> parts = texts(3);
    EXPECT_NE(parts[0].find("\"kept\": [0, 3, 4, 7, 8, 11, 13]"), std::string::npos);
    EXPECT_EQ(merged(parts), one.str());
  }
  request.search.random = false;
  std::vector<std::string> parts = texts(2);
  std::string edited = parts[1];
  edited.replace(edited.find("[0, 3, 4"), 8, "[0, 2, 4");
  EXPECT_THROW(merged({parts[0], edited}), InputError);
  request.search.kept = std::vector<std::uint64_t>{0, 2, 4, 7, 8, 11, 13};
  EXPECT_THROW(merged({parts[0], texts(2)[1]}), UsageError);
}

// A sweep of prices in memory runs in parts too (as the Python package's
// cluster runs it): merged, they are the sweep one process runs; the parts
// of other prices are told apart.
TEST(ReplayLibrary, PartsOfPricesInMemoryMergeIntoTheWholeSweep) {
  const Columns columns = ReadColumns(SampleDir() + "/ticks.csv");
  Request request = RequestFor(SampleDir() + "/ticks.csv", "stealth.toml");
  request.prices = PriceSource::Memory(AsPrices(columns), "ticks");
  request.axes.push_back(ParseSweepAxis("StepPoints=30:90:10"));
  request.ranking.neighbours = true;
  std::ostringstream one;
  WriteJson(one, Sweep(request).table);
  std::vector<SweepPart> parts;
  for (std::size_t k = 1; k <= 3; ++k) {
    request.shard = Shard{k, 3};
    std::ostringstream text;
    WritePart(text, SweepShard(request));
    parts.push_back(ReadPart("part " + std::to_string(k), text.str()));
  }
  std::ostringstream merged;
  WriteJson(merged, MergeParts(parts, {"part 1", "part 2", "part 3"}));
  EXPECT_EQ(merged.str(), one.str());
  // Another price in the middle of the first 64 KiB makes another sweep.
  Columns other = columns;
  other.values[0][10] += 0.0001;
  request.prices = PriceSource::Memory(AsPrices(other), "ticks");
  request.shard = Shard{2, 3};
  std::ostringstream text;
  WritePart(text, SweepShard(request));
  parts[1] = ReadPart("part 2", text.str());
  EXPECT_THROW(MergeParts(parts, {"part 1", "part 2", "part 3"}), UsageError);
}

// A walk-forward's folds chosen in parts on other processes, then given to
// one walk-forward, which replays the chosen combinations alone: what one
// process gives, byte for byte; choices that are not its folds' are refused.
TEST(ReplayLibrary, AWalkForwardOfFoldsChosenInPartsIsTheWholeOne) {
  for (const char* prices : {"ticks.csv", "bars-1m.csv"}) {
    SCOPED_TRACE(prices);
    Request request = RequestFor(SampleDir() + "/" + prices, "stealth.toml");
    request.axes.push_back(ParseSweepAxis("StepPoints=30:90:15"));
    request.axes.push_back(ParseSweepAxis("UseTrailing=0,1"));
    request.walkForward = ParseWalkForward("1d:1d", false);
    request.ranking.minOrders = 2;
    const auto outputs = [](const WalkForwardResult& result) {
      std::ostringstream out;
      WriteJson(out, result);
      WriteCsv(out, result);
      WriteText(out, result);
      return out.str();
    };
    const std::string one = outputs(WalkForward(request));
    for (const std::size_t parts : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      std::vector<FoldChoice> choices;
      for (std::size_t k = 1; k <= parts; ++k) {
        const std::vector<FoldChoice> part = WalkForwardChoices(request, k, parts);
        choices.resize(part.size());
        for (std::size_t f = 0; f < part.size(); ++f) {
          EXPECT_EQ(part[f].worked, f % parts == k - 1);
          if (part[f].worked) {
            choices[f] = part[f];
          }
        }
      }
      Request chosen = request;
      chosen.foldChoices = choices;
      EXPECT_EQ(outputs(WalkForward(chosen)), one) << parts << " parts";
      chosen.foldChoices->pop_back();
      EXPECT_THROW(WalkForward(chosen), UsageError);
      chosen.foldChoices = choices;
      chosen.foldChoices->front().chosen = 10;
      EXPECT_THROW(WalkForward(chosen), UsageError);
    }
  }
}

TEST(ReplayLibrary, AStoppedSweepStopsAndSaysSo) {
  // Asked to stop once the sweep has begun, it must not finish.
  {
    Request request = RequestFor(SampleDir() + "/ticks.csv", "stealth.toml");
    request.axes.push_back(ParseSweepAxis("StepPoints=10:600:1"));
    request.jobs = 4;
    std::stop_source stop;
    // The token shares its state with stop, so a request made later, even from inside the run,
    // reaches the engine.
    request.stop = stop.get_token();
    std::uint64_t seen = 0;
    std::uint64_t whole = 0;
    // Asks for the stop from within the first report of progress. Later reports may still arrive
    // and ask again, which changes nothing.
    request.progress = [&](Stage, std::uint64_t done, std::uint64_t total) {
      seen = done;
      whole = total;
      stop.request_stop();
    };
    EXPECT_THROW(Sweep(request), Cancelled);
    // The last report must fall short of the total: a sweep that did all its work and then threw
    // would fail here.
    EXPECT_LT(seen, whole);
  }
  // Stopped from another thread while it runs, as Ctrl-C in a notebook
  // does; with one thread the engine runs on the caller's.
  for (const unsigned jobs : {1U, 4U}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Request request = RequestFor(SampleDir() + "/ticks.csv", "stealth.toml");
    request.axes.push_back(ParseSweepAxis("StepPoints=10:600:1"));
    // The second axis multiplies the number of runs, so the sweep is still busy when the stop
    // comes after 100 ms. If it ended sooner, nothing would be thrown and the test would fail.
    request.axes.push_back(ParseSweepAxis("StopGapPoints=5:50:5"));
    request.jobs = jobs;
    std::stop_source stop;
    request.stop = stop.get_token();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop.request_stop();
    });
    EXPECT_THROW(Sweep(request), Cancelled);
    // The thread uses stop and must end before stop goes out of scope; a std::thread destroyed
    // without a join ends the program. EXPECT_THROW lets the test reach this line even when it
    // fails.
    stopper.join();
  }
}

// Each case starts from a valid request and spoils one thing in it. The file also says which type
// of error is due: with a name it is an InputError with a place, without one a UsageError.
struct ErrorCase {
  const char* what;
  std::function<void(Request&)> change;
  std::string file;  // empty: a usage error
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

TEST(ReplayLibrary, ErrorsAreTypedAndSayWhere) {
  replay_test::ScratchDir dir;
  const std::string backwards = dir.Write("backwards.csv",
                                          "time,bid,ask\n"
                                          "2024-03-07T00:00:02Z,1.1,1.2\n"
                                          "2024-03-07T00:00:01Z,1.1,1.2\n");
  static const std::vector<std::int64_t> times = {1709769600'000000000, 1709769601'000000000,
                                                  1709769602'000000000};
  static const std::vector<double> bids = {1.1, 1.3, 1.1};
  static const std::vector<double> asks = {1.2, 1.2, 1.2};
  static const std::vector<double> short_ = {1.2};
  const auto memory = [](std::span<const double> ask) {
    PriceColumns columns;
    columns.time = times;
    columns.bid = bids;
    columns.ask = ask;
    return PriceSource::Memory(columns, "frame");
  };
  const std::vector<ErrorCase> cases = {
      {"a row of a file that goes backwards",
       [&](Request& r) { r.prices = PriceSource::File(backwards); }, backwards, 3, 1,
       "goes backwards"},
      {"a row in memory with the bid above the ask", [&](Request& r) { r.prices = memory(asks); },
       "frame", 2, 2, "is above the ask 1.2 (the row of 2024-03-07T00:00:01.000Z)"},
      {"a settings value out of range", [](Request& r) { r.settings.params[PointSize] = 0; }, "", 0,
       0, "PointSize must be above zero"},
      {"paths for ticks", [](Request& r) { r.paths = {Path::Close}; }, "", 0, 0,
       "path applies to bar files"},
      {"a negative spread", [](Request& r) { r.spread = -1; }, "", 0, 0, "spread -1"},
      {"columns of different lengths", [&](Request& r) { r.prices = memory(short_); }, "", 0, 0,
       "every column must have as many rows as the times (3)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    Request request = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
    c.change(request);
    try {
      Replay(request);
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_FALSE(c.file.empty()) << error.what();
      EXPECT_EQ(error.file(), c.file);
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.column(), c.column);
      EXPECT_NE(error.message().find(c.message), std::string::npos) << error.what();
    } catch (const UsageError& error) {
      EXPECT_TRUE(c.file.empty()) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// What a caller hands the engine directly is checked before anything is
// read: each bad request a typed error naming its option, never a signal.
TEST(ReplayLibrary, BadRequestsAreUsageErrorsNamingTheirOption) {
  static const std::vector<std::int64_t> times = {std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::min() + 1};
  static const std::vector<double> bids = {1.1, 1.1};
  static const std::vector<double> asks = {1.2, 1.2};
  struct Case {
    const char* what;
    std::function<void(Request&)> change;
    const char* option;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"an order of type 7",
       [](Request& r) {
         r.orders = {OrderRequest{1709769600, 7, 0}};
       },
       "orders", "the type 7 is neither 0 (buy) nor 1 (sell)"},
      {"an order at a NaN time",
       [](Request& r) {
         r.orders = {OrderRequest{std::nan(""), 0, 0}};
       },
       "orders", "lies outside the 32-bit seconds clock"},
      {"an order beyond the clock",
       [](Request& r) {
         r.orders = {OrderRequest{4e9, 1, 0}};
       },
       "orders", "lies outside the 32-bit seconds clock"},
      {"orders out of time order",
       [](Request& r) {
         r.orders = {OrderRequest{1709769700, 0, 0}, OrderRequest{1709769600, 0, 0}};
       },
       "orders", "not in time order"},
      {"an axis of no values",
       [](Request& r) {
         r.axes = {SweepAxis{FindSetting("StepPoints"), {}, {}}};
       },
       "sweep", "at least one value"},
      {"an axis of no setting",
       [](Request& r) {
         r.axes = {SweepAxis{nullptr, {1.0}, {"1"}}};
       },
       "sweep", "at least one value"},
      {"a swept switch of 1.5",
       [](Request& r) {
         r.axes = {SweepAxis{FindSetting("UseTrailing"), {1.5}, {"1.5"}}};
       },
       "sweep", "is a switch"},
      {"a negative slippage", [](Request& r) { r.broker.slippage = -1; }, "slippage",
       "slippage takes a number of points"},
      {"too many jobs", [](Request& r) { r.jobs = 5000; }, "jobs", "jobs 5000: give 1 to 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request request = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
    c.change(request);
    try {
      Replay(request);
      ADD_FAILURE() << "no error";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), c.option) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  // A price at the first nanosecond an int64 holds lies outside the clock:
  // refused by its row, not overflowed.
  PriceColumns columns;
  columns.time = times;
  columns.bid = bids;
  columns.ask = asks;
  Request request = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
  request.prices = PriceSource::Memory(columns, "frame");
  try {
    Replay(request);
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.line(), 1U);
    EXPECT_EQ(error.column(), 1U);
    EXPECT_NE(error.message().find("32-bit"), std::string::npos) << error.what();
  }
  EXPECT_EQ(TimeOfNanoseconds(std::numeric_limits<std::int64_t>::min()),
            -9223372037.0 + 0.145224192);
}

// An input error names the options of its advice by id: what() writes them
// plainly, as a C++ caller reads them, and each front spells them.
TEST(ReplayLibrary, InputErrorsNameOptionsForEachFrontToSpell) {
  replay_test::ScratchDir dir;
  struct Case {
    const char* what;
    const char* text;
    const char* plain;   // in what() and message()
    const char* dashes;  // spelled --id VALUE
  };
  const std::vector<Case> cases = {
      {"a row that goes backwards",
       "time,bid,ask\n2024-03-07T00:00:02Z,1.1,1.2\n2024-03-07T00:00:01Z,1.1,1.2\n",
       "(skip-bad-rows leaves such rows out)", "(--skip-bad-rows leaves such rows out)"},
      {"an unknown layout", "foo,bar,baz\n1,2,3\n",
       "by position with columns, such as columns -,-,time",
       "by position with --columns, such as --columns -,-,time"},
      {"a date of either order", "time,bid,ask\n03/07/2024 09:30:00,1.1,1.2\n",
       "pass time-format '%d/%m/%Y %H:%M:%S' (day first)",
       "pass --time-format '%d/%m/%Y %H:%M:%S' (day first)"},
  };
  const auto dashes = [](std::string_view id, std::string_view value) {
    return "--" + std::string(id) + (value.empty() ? "" : " " + std::string(value));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("prices.csv", c.text);
    try {
      Replay(RequestFor(file, "step.toml"));
      ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(c.plain), std::string::npos) << what;
      EXPECT_EQ(what.find("--"), std::string::npos) << what;
      EXPECT_EQ(what.find_first_of("\x01\x02\x1f"), std::string::npos) << what;
      EXPECT_EQ(what, file + ":" + std::to_string(error.line()) + ":" +
                          std::to_string(error.column()) + ": " + error.message());
      EXPECT_EQ(error.Spelled(PlainSpelling), what);
      EXPECT_NE(error.Spelled(dashes).find(c.dashes), std::string::npos) << error.Spelled(dashes);
      EXPECT_EQ(error.Spelled(dashes).rfind(file + ":", 0), 0U);
      EXPECT_NE(error.SpelledMessage(dashes).find(c.dashes), std::string::npos);
    }
  }
}

// The builder reads each option by id as a front gives it, refuses a bad
// value naming the option and the value as given, and builds what the
// fields would say.
TEST(ReplayLibrary, TheBuilderReadsOptionsByIdAndNamesTheOneAtFault) {
  struct Refusal {
    const char* option;
    const char* value;
    const char* message;  // with the options spelled --id VALUE
  };
  const std::vector<Refusal> refusals = {
      {"spread", "-1", "--spread -1: the spread is a finite number of points, 0 or more"},
      {"spread", "x", "--spread 'x': not a decimal number"},
      {"skip-rows", "-1", "--skip-rows -1: the lines to leave out are a whole number, 0 or more"},
      {"jobs", "1180591620717411303424", "--jobs 1180591620717411303424: give 1 to 1024"},
      {"path", "sideways", "--path: 'sideways' is none of"},
      {"open", "hold", "--open: 'hold' is neither buy nor sell"},
      {"timezone", "", "--timezone: the value is empty"},
      {"decimal-comma", "maybe", "--decimal-comma: 'maybe' is neither true nor false"},
      {"sweep", "StepPoints=", "--sweep 'StepPoints=': no values"},
      {"StepPoints", "nan", "--StepPoints: StepPoints must be a finite number"},
      {"shard", "3/2", "--shard '3/2': the part K is 1 to 2"},
      {"luck", "1", "unknown option 'luck'"},
  };
  const auto spelled = [](std::string_view id, std::string_view value) {
    return "--" + std::string(id) + (value.empty() ? "" : " " + std::string(value));
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.option);
    RequestBuilder builder;
    try {
      builder.Set(refusal.option, refusal.value);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), refusal.option);
      EXPECT_EQ(error.value(), refusal.value);
      EXPECT_NE(error.Spelled(spelled).find(refusal.message), std::string::npos)
          << error.Spelled(spelled);
    }
  }
  // Every option of the table is known by its id and has its help.
  for (const OptionInfo& option : AllOptions()) {
    EXPECT_EQ(FindOption(option.id), &option);
    EXPECT_NE(std::string(OptionHelp(option.id)), "");
  }
  // What the builder builds is what the fields say.
  RequestBuilder builder;
  builder.Prices(PriceSource::File(SampleDir() + "/ticks.csv"));
  builder.Set("settings", SampleDir() + "/step.toml")
      .Set("orders", SampleDir() + "/orders.csv")
      .Set("slippage", "2")
      .Set("jobs", "3")
      .Set("StepPoints", "45");
  const Request built = builder.Build();
  Request fields = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
  fields.broker.slippage = 2;
  fields.settings.params[StepPoints] = 45;
  std::ostringstream a;
  std::ostringstream b;
  WriteJson(a, Replay(built));
  WriteJson(b, Replay(fields));
  EXPECT_EQ(a.str(), b.str());
  // Options between them: checked by Check, before any file is opened.
  RequestBuilder lone;
  lone.Prices(PriceSource::File("/nonexistent/prices.csv"))
      .Set("currency", "EUR")
      .Set("open", "buy");
  try {
    lone.Check();
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.option(), "currency");
    EXPECT_EQ(error.Spelled(spelled), "--currency labels money: give the --point-value too");
  }
}

// Times in memory with a zone are local times: the same instants as their
// UTC times without one.
TEST(ReplayLibrary, LocalTimesInMemoryReplayAsTheirUtcTimes) {
  static const std::vector<std::int64_t> utc = {Nanoseconds("2024-03-07T00:00:00Z"),
                                                Nanoseconds("2024-03-07T08:00:00Z"),
                                                Nanoseconds("2024-03-07T16:00:00Z")};
  static const std::vector<std::int64_t> tokyo = {Nanoseconds("2024-03-07T09:00:00Z"),
                                                  Nanoseconds("2024-03-07T17:00:00Z"),
                                                  Nanoseconds("2024-03-08T01:00:00Z")};
  static const std::vector<double> bids = {1.1, 1.1005, 1.099};
  static const std::vector<double> asks = {1.1002, 1.1007, 1.0992};
  const auto run = [](const std::vector<std::int64_t>& times, const char* zone) {
    RequestBuilder builder;
    PriceColumns columns;
    columns.time = times;
    columns.bid = bids;
    columns.ask = asks;
    builder.Prices(PriceSource::Memory(columns, "frame"))
        .Set("settings", SampleDir() + "/step.toml")
        .Set("open", "buy");
    if (zone != nullptr) {
      builder.Set("timezone", zone);
    }
    std::ostringstream json;
    WriteJson(json, Replay(builder.Build()));
    return json.str();
  };
  EXPECT_EQ(run(tokyo, "Asia/Tokyo"), run(utc, nullptr));
  EXPECT_NE(run(tokyo, nullptr), run(utc, nullptr));
  // A layout only a file has is refused for columns, never ignored.
  RequestBuilder builder;
  builder.Prices(PriceSource::Memory(PriceColumns{}, "frame"))
      .Set("open", "buy")
      .Set("time-unit", "s");
  EXPECT_THROW(builder.Check(), UsageError);
}

// Ticks in memory are checked inline on the pool and row by row on one
// thread: each fault gives the same error either way, and a bid equal to
// its ask is no fault. The pool's blocks are of 262 144 rows: the bad row
// lies inside the second, or first in it.
// Ticks in memory a second apart from 2024-03-07, each bid 1.1 and ask
// 1.2: a frame in which a case puts its one bad row.
struct TickColumns {
  std::vector<std::int64_t> time;
  std::vector<double> bid;
  std::vector<double> ask;
};
TickColumns EvenTicks(std::size_t rows) {
  TickColumns columns{std::vector<std::int64_t>(rows), std::vector<double>(rows, 1.1),
                      std::vector<double>(rows, 1.2)};
  for (std::size_t i = 0; i < rows; ++i) {
    columns.time[i] = (1709769600 + static_cast<std::int64_t>(i)) * 1'000'000'000;
  }
  return columns;
}

// What a replay of the columns on jobs threads refused: empty texts and no
// line when it did not.
struct MemoryRefusal {
  std::string what;
  std::string message;
  std::size_t line = 0;
};
MemoryRefusal RefusalOf(const TickColumns& columns, unsigned jobs) {
  Request request = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
  request.prices =
      PriceSource::Memory({.time = columns.time, .bid = columns.bid, .ask = columns.ask}, "frame");
  request.jobs = jobs;
  try {
    Replay(request);
  } catch (const InputError& error) {
    return MemoryRefusal{error.what(), error.message(), error.line()};
  }
  return {};
}

TEST(ReplayLibrary, ABadTickInMemoryGivesTheSameErrorOnAnyThreads) {
  constexpr std::size_t kRows = 300000;
  constexpr std::size_t kBad = 270000;  // from 0
  constexpr std::size_t kSecond = 262144;
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double bid, ask;
    std::int64_t seconds;  // of the row's time; 0: in turn
    const char* message;   // "": none
    std::size_t row = kBad;
  };
  const std::vector<Case> cases = {
      {"a bid that is NaN", nan, 1.2, 0, "not a finite number"},
      {"an ask that is NaN", 1.1, nan, 0, "not a finite number"},
      {"an infinite ask", 1.1, inf, 0, "not a finite number"},
      {"an infinite bid and ask", inf, inf, 0, "not a finite number"},
      {"a bid of zero", 0, 1.2, 0, "must be above zero"},
      {"a negative bid", -1.1, 1.2, 0, "must be above zero"},
      {"a bid above the ask", 1.3, 1.2, 0, "is above the ask"},
      // 2^33 seconds: past the 32-bit clock, still a nanosecond count.
      {"a time beyond the clock", 1.1, 1.2, std::int64_t{1} << 33, "outside"},
      {"a time before the row before", 1.1, 1.2, 1709769600, "goes backwards"},
      {"the same first in a block", 1.1, 1.2, 1709769600, "goes backwards", kSecond},
      {"a bid above the ask first in a block", 1.3, 1.2, 0, "is above the ask", kSecond},
      {"a bid equal to the ask", 1.2, 1.2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickColumns frame = EvenTicks(kRows);
    frame.bid[c.row] = c.bid;
    frame.ask[c.row] = c.ask;
    if (c.seconds != 0) {
      frame.time[c.row] = c.seconds * 1'000'000'000;
    }
    std::vector<std::string> errors;
    for (const unsigned jobs : {1U, 4U}) {
      const MemoryRefusal refusal = RefusalOf(frame, jobs);
      if (!refusal.what.empty()) {
        EXPECT_EQ(refusal.line, c.row + 1) << refusal.what;
      }
      errors.push_back(refusal.what);
    }
    EXPECT_EQ(errors[0], errors[1]);
    if (*c.message == '\0') {
      EXPECT_EQ(errors[1], "");
    } else {
      EXPECT_NE(errors[1].find(c.message), std::string::npos) << errors[1];
    }
  }
}

// Prices in memory are checked block by block on the pool: the first bad
// row is the one reported, wherever the blocks were cut.
TEST(ReplayLibrary, TheFirstBadRowInMemoryIsTheOneReported) {
  constexpr std::size_t kRows = 200000;
  struct Case {
    const char* what;
    std::size_t backwards;  // row (from 1) whose time goes back; 0: none
    std::size_t inverted;   // row whose bid is above its ask; 0: none
    std::size_t line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a time that goes back at the start of a block", 65537, 150000, 65537, "goes backwards"},
      {"a time that goes back inside a block", 70001, 0, 70001, "goes backwards"},
      {"an inverted row before the time goes back", 190000, 120000, 120000, "above the ask"},
      {"the last row", 0, kRows, kRows, "above the ask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickColumns frame = EvenTicks(kRows);
    if (c.backwards > 0) {
      frame.time[c.backwards - 1] = frame.time[c.backwards - 2] - 1'000'000'000;
    }
    if (c.inverted > 0) {
      frame.bid[c.inverted - 1] = 1.3;
    }
    for (const unsigned jobs : {1U, 4U}) {
      const MemoryRefusal refusal = RefusalOf(frame, jobs);
      ASSERT_FALSE(refusal.what.empty()) << "no error";
      EXPECT_EQ(refusal.line, c.line) << refusal.what;
      EXPECT_NE(refusal.message.find(c.message), std::string::npos) << refusal.what;
    }
  }
}

// skipBadRows in memory leaves out a few bad rows, as in a file, never
// most of prices given wrong: a frame newest first, bids and asks swapped.
TEST(ReplayLibrary, PricesInMemoryMostlyLeftOutAreRefused) {
  constexpr std::size_t kRows = 40;
  struct Case {
    const char* what;
    bool newestFirst;
    std::size_t inverted;  // rows whose bid is above the ask, from the first
    const char* message;   // empty: replayed
  };
  const std::vector<Case> cases = {
      {"newest first", true, 0,
       "frame: skip-bad-rows would leave out 39 of its 40 rows (97.5%), more than the 1% (or "
       "10 rows) it leaves out of prices given right, so they are likely given wrong; the first: "
       "frame:2:1: the time "},
      {"the bid and the ask swapped on most rows", false, 30,
       "frame: skip-bad-rows would leave out 30 of its 40 rows (75.0%)"},
      {"a few bad rows", false, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int64_t> time(kRows);
    std::vector<double> bid(kRows, 1.1);
    std::vector<double> ask(kRows, 1.2);
    for (std::size_t i = 0; i < kRows; ++i) {
      const std::size_t at = c.newestFirst ? kRows - i : i;
      time[i] = (1709769600 + static_cast<std::int64_t>(at)) * 1'000'000'000;
      if (i < c.inverted) {
        std::swap(bid[i], ask[i]);
      }
    }
    Request request = RequestFor(SampleDir() + "/ticks.csv", "step.toml");
    request.prices = PriceSource::Memory({.time = time, .bid = bid, .ask = ask}, "frame");
    request.layout.skipBadRows = true;
    if (c.message[0] == 0) {
      EXPECT_NO_THROW(Replay(request));
      continue;
    }
    try {
      Replay(request);
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_EQ(error.line(), 0U);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("put the rows in time order"), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace tarnvex::replay
