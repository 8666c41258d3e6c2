// tarnvex-replay on bars: an order is managed at the price it opens at, so
// a level set there is reached, and filled at the level, on the way to the
// bar's next point; and the paths order their results as their names say.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// StealthMode gives an order that is losing (by the spread, at its open)
// a stop 30 and a target 60 points away, measured from its open price:
// a buy opened at the ask 100.02 gets 99.72 and 100.62 on the bid, a sell
// opened at the bid 100.00 gets 100.30 and 99.40 on the ask.
std::string OpenSettings() {
  return Settings(
      "UseStealth = true\nMaxLossPoints = 1000\nStepPoints = 1000\nTakeProfitPoints = 60");
}

struct OpenCase {
  const char* path;
  const char* bars;  // after the header; both orders open at the first bar
  double buy;        // the exit price and the reason of each order
  const char* buyReason;
  double sell;
  const char* sellReason;
};

TEST(ReplayBarsFromTheOpen, ALevelSetAtTheOpenIsFilledOnTheWayThroughTheBar) {
  // One bar that reaches both the buy's and the sell's levels: the path
  // decides which one each meets first, and each fills at the level. Had
  // the orders been managed only from the bar's second point on, the levels
  // would have been set after the extreme that passes them, and both orders
  // would have run to the end of the data.
  const char* bar = "1709283600,100.00,100.70,99.30,100.00,2\n";
  // Under close the order opens at the first close and is managed there;
  // the next close lies beyond a level (a gap: filled at that close).
  const char* closes =
      "1709283600,100.00,100.00,100.00,100.00,2\n"
      "1709283660,100.80,100.80,100.80,100.80,2\n";
  const std::vector<OpenCase> cases = {
      {"ohlc", bar, 100.62, "take profit", 100.30, "stop loss"},
      {"olhc", bar, 99.72, "stop loss", 99.40, "take profit"},
      {"pessimistic", bar, 99.72, "stop loss", 100.30, "stop loss"},
      {"optimistic", bar, 100.62, "take profit", 99.40, "take profit"},
      {"close", closes, 100.80, "take profit", 100.82, "stop loss"},
  };
  ScratchDir dir;
  dir.Write("orders.csv", "time,type\n1709283600,buy\n1709283600,sell\n");
  dir.Write("settings.toml", OpenSettings());
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.path);
    dir.Write("bars.csv", std::string("time,open,high,low,close,spread\n") + c.bars);
    const Outcome run = dir.Replay(std::string("bars.csv -s settings.toml -o orders.csv "
                                               "--events - --path ") +
                                   c.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::vector<std::string>> events = CsvRows(run.out);
    std::vector<std::vector<std::string>> closed;
    for (const auto& row : events) {
      // The levels are set at the open: the modification is at the open
      // price, the bid for a buy (100.00), the ask for a sell (100.02).
      if (row[4] == "modify") {
        EXPECT_EQ(row[7], row[2] == "buy" ? "100" : "100.02") << run.out;
      }
      if (row[4] == "close") {
        closed.push_back(row);
      }
    }
    ASSERT_EQ(closed.size(), 2u) << run.out;
    EXPECT_EQ(closed[0][5], c.buyReason) << run.out;
    EXPECT_NEAR(std::stod(closed[0][7]), c.buy, 1e-9) << run.out;
    EXPECT_EQ(closed[1][5], c.sellReason) << run.out;
    EXPECT_NEAR(std::stod(closed[1][7]), c.sell, 1e-9) << run.out;
  }
}

TEST(ReplayBarsFromTheOpen, AskBarsGiveEachPointItsOwnAsk) {
  // The ask bar widens to 20 points at the high: the sell's stop (100.30 on
  // the ask) is reached at the ask bar's high, 100.40, though the bid's
  // high plus the spread at the open (100.22) stays short of it.
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,ask_open,ask_high,ask_low,ask_close\n"
            "1709283600,100.00,100.20,99.90,100.00,100.02,100.40,99.92,100.02\n"
            "1709283660,100.00,100.00,100.00,100.00,100.02,100.02,100.02,100.02\n");
  dir.Write("settings.toml", OpenSettings());
  const Outcome run = dir.Replay("bars.csv -s settings.toml --open sell --events - --path ohlc");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(run.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()[3], "2024-03-01T09:00:00.000Z") << run.out;
  EXPECT_EQ(rows.back()[5], "stop loss") << run.out;
  EXPECT_NEAR(std::stod(rows.back()[7]), 100.30, 1e-9) << run.out;
}

// Minute bars of a random walk (a fixed seed) of sixteen steps of up to 10
// points each inside a bar, at prices near 1.1 in five decimals, and an
// order every twenty minutes, buys and sells in turn.
std::pair<std::string, std::string> WalkAndOrders(std::size_t bars) {
  std::string prices = "time,open,high,low,close\n";
  std::string orders = "time,type\n";
  unsigned state = 20240301;
  const auto step = [&state] {
    state = state * 1103515245U + 12345U;
    return static_cast<int>((state >> 16) % 21) - 10;  // points
  };
  long price = 110000;  // in points
  for (std::size_t i = 0; i < bars; ++i) {
    const long open = price;
    long high = open;
    long low = open;
    for (int s = 0; s < 16; ++s) {
      price += step();
      high = std::max(high, price);
      low = std::min(low, price);
    }
    const long time = 1709251200 + static_cast<long>(i) * 60;
    char line[128];
    const auto at = [](long points) { return static_cast<double>(points) * 1e-5; };
    std::snprintf(line, sizeof line, "%ld,%.5f,%.5f,%.5f,%.5f\n", time, at(open), at(high), at(low),
                  at(price));
    prices += line;
    if (i % 20 == 0) {
      orders += std::to_string(time) + ((i / 20) % 2 == 0 ? ",buy\n" : ",sell\n");
    }
  }
  return {prices, orders};
}

struct Life {
  std::string opened, closed;
  double profit = 0;
};

TEST(ReplayBarsFromTheOpen, ThePathsOrderTheResultsAsTheirNamesSay) {
  // Tight levels, a stop 10 and a target 20 points away set at the open,
  // and a spread of 2: most orders end in the bar they open in, many of
  // them in a bar that reaches both levels, where the path decides.
  ScratchDir dir;
  const auto [prices, orders] = WalkAndOrders(40000);
  dir.Write("bars.csv", prices);
  dir.Write("orders.csv", orders);
  dir.Write("settings.toml",
            Settings("UseStealth = true\nMaxLossPoints = 1000\nStepPoints = 100000\n"
                     "StopLossPoints = 10\nTakeProfitPoints = 20\nPointSize = 0.00001"));
  const Outcome run =
      dir.Replay("bars.csv -s settings.toml -o orders.csv --spread 2 --path all --events -");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each path's orders: when each opened and closed, and its profit.
  std::map<std::string, std::map<std::string, Life>> lives;
  for (const auto& row : CsvRows(run.out)) {
    Life& life = lives[row[0]][row[1]];
    if (row[4] == "open") {
      life.opened = row[3];
    } else if (row[4] == "close") {
      life.closed = row[3];
      life.profit = std::stod(row[12]);
    }
  }
  const char* paths[] = {"pessimistic", "ohlc", "olhc", "optimistic"};
  std::map<std::string, double> total;
  for (const char* path : paths) {
    ASSERT_EQ(lives[path].size(), 2000u) << path;
    for (const auto& [order, life] : lives[path]) {
      total[path] += life.profit;
    }
  }
  // The worst first, then either order of the extremes, then the best
  // first: in total, and order by order where an order lives in one bar
  // under every path (a Epsilon either way is the same result).
  const auto atMost = [](double a, double b) { return a - b < 1e-8; };
  EXPECT_TRUE(atMost(total["pessimistic"], total["ohlc"]))
      << total["pessimistic"] << " " << total["ohlc"];
  EXPECT_TRUE(atMost(total["pessimistic"], total["olhc"]))
      << total["pessimistic"] << " " << total["olhc"];
  EXPECT_TRUE(atMost(total["ohlc"], total["optimistic"]))
      << total["ohlc"] << " " << total["optimistic"];
  EXPECT_TRUE(atMost(total["olhc"], total["optimistic"]))
      << total["olhc"] << " " << total["optimistic"];
  EXPECT_LT(total["pessimistic"] + 2000, total["optimistic"]);  // the path matters here
  std::size_t inOneBar = 0;
  std::size_t decided = 0;  // by the path: a different result under the extremes
  for (const auto& [order, pessimistic] : lives["pessimistic"]) {
    bool oneBar = true;
    for (const char* path : paths) {
      const Life& life = lives[path][order];
      oneBar = oneBar && life.opened == life.closed;
    }
    if (!oneBar) {
      continue;
    }
    ++inOneBar;
    const double worst = pessimistic.profit;
    const double best = lives["optimistic"][order].profit;
    decided += best - worst >= 1e-8 ? 1 : 0;
    for (const char* path : {"ohlc", "olhc"}) {
      const double profit = lives[path][order].profit;
      EXPECT_TRUE(atMost(worst, profit) && atMost(profit, best))
          << "order " << order << " opened " << pessimistic.opened << ": pessimistic " << worst
          << ", " << path << " " << profit << ", optimistic " << best;
    }
  }
  EXPECT_GT(inOneBar, 500u);
  EXPECT_GT(decided, 50u);
}

}  // namespace
}  // namespace replay_test
