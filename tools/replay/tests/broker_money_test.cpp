// tarnvex-replay with the broker's limits, money and the trader's figures:
// small tick files whose outcome is worked out by hand, run through the
// built tool.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// The closed orders' rows of --equity, without the samples of the equity
// marked to market between them.
std::vector<std::vector<std::string>> OrderRows(std::vector<std::vector<std::string>> rows) {
  std::erase_if(rows, [](const std::vector<std::string>& row) { return row.at(2).empty(); });
  return rows;
}

// A buy opened at 100.00 that the step ladder (20 points, gap 10) wants to
// protect at +31 with a stop at 100.20 (11 points below the bid) and at +55
// with one at 100.40 (15 below); the bid then falls through 100.39 to
// 100.20.
const char* kClimb =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.31,100.33\n"
    "2024-03-01T09:00:02Z,100.55,100.57\n"
    "2024-03-01T09:00:03Z,100.45,100.47\n"
    "2024-03-01T09:00:04Z,100.39,100.41\n"
    "2024-03-01T09:00:05Z,100.20,100.22\n";

// A sell opened at the bid 100.00 that StealthMode (stop 30, target 60, close
// at a loss of 50) protects while it loses: at the ask 100.35 its stop of
// 100.30 would lie below the price, at 100.12 above it.
const char* kLosingSell =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,100.00,100.02\n"
    "2024-03-01T09:00:01Z,100.33,100.35\n"
    "2024-03-01T09:00:02Z,100.10,100.12\n"
    "2024-03-01T09:00:03Z,100.29,100.31\n"
    "2024-03-01T09:00:04Z,100.00,100.02\n";
const char* kStealth = "UseStealth = true\nMaxLossPoints = 50\nTakeProfitPoints = 60";

// kClimb with the price of +31 seen three times in a row.
const char* kClimbRepeated =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.31,100.33\n"
    "2024-03-01T09:00:02Z,100.31,100.33\n"
    "2024-03-01T09:00:03Z,100.31,100.33\n"
    "2024-03-01T09:00:04Z,100.55,100.57\n"
    "2024-03-01T09:00:05Z,100.45,100.47\n"
    "2024-03-01T09:00:06Z,100.39,100.41\n"
    "2024-03-01T09:00:07Z,100.20,100.22\n";

// A sell opened at the bid 100.00 whose bid then stands still while its ask,
// the price it is valued at, rises to a loss of 35 points and through the
// stop of 100.30 that StealthMode gives it.
const char* kSellAskMoves =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,100.00,100.02\n"
    "2024-03-01T09:00:01Z,99.98,99.99\n"
    "2024-03-01T09:00:02Z,99.98,99.99\n"
    "2024-03-01T09:00:03Z,99.98,100.35\n"
    "2024-03-01T09:00:04Z,99.98,100.36\n";

// A buy at 100.00 whose price stands still at -2 points for an hour and a
// half: with a loss exit after an hour, SafeMode closes it on the hour.
const char* kStandingStill =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:30:00Z,99.98,100.00\n"
    "2024-03-01T10:00:00Z,99.98,100.00\n"
    "2024-03-01T10:30:00Z,99.98,100.00\n";

struct Step {
  std::string event;   // open, modify, refused, close
  std::string reason;  // of a refusal or a close
};

struct RefusalCase {
  const char* name;
  const char* ticks;
  std::string settings;
  const char* order;
  const char* options;
  std::vector<Step> steps;
  double profit;  // of the close
};

// A modification the broker refuses leaves the levels as they were; the
// library is asked again on the next price, and what it asks then may be
// taken.
TEST(ReplayBroker, RefusesLevelsCloserThanTheMinimumDistance) {
  const Step open{"open", ""};
  const Step modify{"modify", ""};
  const Step stopTooClose{"refused", "stop loss too close to the price"};
  const Step stopWrongSide{"refused", "stop loss on the wrong side of the price"};
  const Step targetTooClose{"refused", "take profit too close to the price"};
  const std::vector<RefusalCase> cases = {
      {"no minimum", kClimb, "", "buy", "", {open, modify, modify, {"close", "stop loss"}}, 39},
      // 100.31 - 100.20 is 11 points: exactly the minimum is far enough.
      {"exactly the minimum",
       kClimb,
       "",
       "buy",
       "--min-stop-distance 11",
       {open, modify, modify, {"close", "stop loss"}},
       39},
      // The stop of 100.20 is refused; at +55 the ladder asks for 100.40,
      // 15 points away, which is taken.
      {"the first stop too close",
       kClimb,
       "",
       "buy",
       "--min-stop-distance 12",
       {open, stopTooClose, modify, {"close", "stop loss"}},
       39},
      // Both are refused; at 100.39 the ladder asks for 100.20 again, 19
      // points away, and the bid falls to it.
      {"both stops too close",
       kClimb,
       "",
       "buy",
       "--min-stop-distance 16",
       {open, stopTooClose, stopTooClose, modify, {"close", "stop loss"}},
       20},
      // A distance of 0 still refuses a stop beyond the price.
      {"stop on the wrong side",
       kLosingSell,
       kStealth,
       "sell",
       "--min-stop-distance 0",
       {open, stopWrongSide, modify, {"close", "stop loss"}},
       -31},
      // Stop 50 (100.50) and target 5 (99.95): at the ask 100.12 the stop is
      // 38 points away, the target 17; nothing is ever taken.
      {"target too close",
       kLosingSell,
       std::string(kStealth) + "\nStopLossPoints = 50\nTakeProfitPoints = 5",
       "sell",
       "--min-stop-distance 20",
       {open, stopTooClose, targetTooClose, stopTooClose, targetTooClose, {"close", "end of data"}},
       -2},
      // A price the same as the one before is asked about again like any
      // other: a refused modification is refused again, a sell is asked
      // about when its ask moves, and SafeMode's clock moves on while the
      // price does not.
      {"a repeated price asks again",
       kClimbRepeated,
       "",
       "buy",
       "--min-stop-distance 12",
       {open, stopTooClose, stopTooClose, stopTooClose, modify, {"close", "stop loss"}},
       39},
      {"a sell's ask moves while its bid stands",
       kSellAskMoves,
       kStealth,
       "sell",
       "",
       {open, modify, {"close", "stop loss"}},
       -36},
      {"the clock moves on at the same price",
       kStandingStill,
       "UseSafe = true\nLossExitHours = 1",
       "buy",
       "",
       {open, {"close", "close action (SafeMode)"}},
       -2},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("ticks.csv", c.ticks);
    dir.Write("settings.toml", Settings(c.settings));
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml --events events.csv --open ") + c.order +
                   " " + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string csv = ReadText(dir.Path("events.csv"));
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), c.steps.size()) << csv;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][4], c.steps[i].event) << "event " << i + 1 << " of\n" << csv;
      EXPECT_EQ(rows[i][5], c.steps[i].reason) << "event " << i + 1 << " of\n" << csv;
    }
    EXPECT_NEAR(std::stod(rows.back()[12]), c.profit, 1e-6) << csv;
  }
}

// The refusals show in the event table and the summary too.
TEST(ReplayBroker, RefusalsArePrinted) {
  ScratchDir dir;
  dir.Write("ticks.csv", kClimb);
  dir.Write("settings.toml", Settings(""));
  const Outcome run =
      dir.Replay("ticks.csv -s settings.toml --open buy --min-stop-distance 12 --json run.json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(
      run.out.find("refused (ManageProfit)              100.310       none -> 100.200      "
                   "     none -> 101.000           +31.0  stop loss too close to the price\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 modification refused"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  refused          1 modification (a minimum stop distance of 12.0 "
                         "points)\n"),
            std::string::npos)
      << run.out;
  const Outcome check =
      dir.Run("'" REPLAY_PYTHON
              "' -c \"import sys, json; j = json.load(open(sys.argv[1])); o = j['runs'][0]; "
              "e = o['orders'][0]['events'][1]; print(j['broker']['min_stop_distance'], "
              "o['statistics']['refusals'], o['orders'][0]['refusals'], "
              "o['orders'][0]['modifications'], e['event'], e['by'], e['reason'])\" '" +
              dir.Path("run.json") + "'");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "12 1 1 1 refused ManageProfit stop loss too close to the price\n");
}

struct FillCase {
  const char* name;
  const char* ticks;
  std::string settings;
  const char* order;
  const char* options;
  std::string reason;
  double price;    // of the close
  double atPrice;  // profit at the close price
  double result;   // the order's profit after the commission
};

// A flat market: an order that only ends with the data.
const char* kFlat =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.03,100.05\n";

// After the climb to +31 (stop 100.20, target 101.00) the bid jumps to 101.05.
const char* kTarget =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.31,100.33\n"
    "2024-03-01T09:00:02Z,101.05,101.07\n";

// Slippage makes stop-loss fills and close actions worse and leaves take
// profits and the end of the data alone; the commission comes off the
// order's result, not off the price of its events.
TEST(ReplayBroker, SlippageAndCommission) {
  const std::vector<FillCase> cases = {
      {"stop loss slips", kClimb, "", "buy", "--slippage 2", "stop loss", 100.37, 37, 37},
      {"close action slips", kLosingSell,
       "UseStealth = true\nMaxLossPoints = 20\nTakeProfitPoints = 60", "sell", "--slippage 2",
       "close action (StealthMode)", 100.37, -37, -37},
      {"take profit does not slip", kTarget, "", "buy", "--slippage 2", "take profit", 101.05, 105,
       105},
      {"end of data does not slip", kFlat, "", "buy", "--slippage 2", "end of data", 100.03, 3, 3},
      {"commission", kClimb, "", "buy", "--commission 1.5", "stop loss", 100.39, 39, 37.5},
      {"both", kClimb, "", "buy", "--slippage 0.5 --commission 1.5", "stop loss", 100.385, 38.5,
       37},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("ticks.csv", c.ticks);
    dir.Write("settings.toml", Settings(c.settings));
    const Outcome run = dir.Replay(
        std::string("ticks.csv -s settings.toml --events events.csv --equity equity.csv --open ") +
        c.order + " " + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto events = CsvRows(ReadText(dir.Path("events.csv")));
    ASSERT_FALSE(events.empty());
    const auto& close = events.back();
    EXPECT_EQ(close[4], "close");
    EXPECT_EQ(close[5], c.reason);
    EXPECT_NEAR(std::stod(close[7]), c.price, 1e-9);
    EXPECT_NEAR(std::stod(close[12]), c.atPrice, 1e-6);
    const auto equity = OrderRows(CsvRows(ReadText(dir.Path("equity.csv"))));
    ASSERT_EQ(equity.size(), 1u);
    EXPECT_NEAR(std::stod(equity[0][3]), c.result, 1e-6);
  }
}

// Three orders over two days: a buy stopped out at +15 on the first; on the
// second a buy and a sell that end with the data at the same time, -12 and
// +8. By closing time (the two ties by number) the sums are 15, 3, 11.
const char* kTwoDays =
    "time,bid,ask\n"
    "2024-03-01T09:00:00Z,99.98,100.00\n"
    "2024-03-01T09:00:01Z,100.31,100.33\n"
    "2024-03-01T09:00:02Z,100.15,100.17\n"
    "2024-03-02T09:00:00Z,100.00,100.02\n"
    "2024-03-02T09:00:01Z,99.54,99.56\n"
    "2024-03-02T09:00:02Z,99.85,99.87\n"
    "2024-03-02T09:00:03Z,99.90,99.92\n";
const char* kTwoDaysOrders =
    "time,type\n2024-03-01T09:00:00Z,buy\n2024-03-02T09:00:00Z,buy\n2024-03-02T09:00:00Z,sell\n";

// The excursions of each order, read off kTwoDays tick by tick (points of
// 0.01, before the commission of 1, in money at 10 a point). The ladder's
// stop (100.20, set at +31) is the only level any order reaches.
TEST(ReplayStatistics, ExcursionsAreTheExtremesOfTheExitSideTickByTick) {
  struct Want {
    double mae;
    const char* maeTime;
    double mfe;
    const char* mfeTime;
    double profit;  // after the commission
  };
  const std::vector<Want> want = {
      // Buy at the ask 100.00: bids 99.98 (-2), 100.31 (+31, the stop to
      // 100.20), then 100.15 fills the stop at the price: +15.
      {-2, "2024-03-01T09:00:00.000Z", 31, "2024-03-01T09:00:01.000Z", 15 - 1},
      // Buy at the ask 100.02, two orders open at once: bids 100.00 (-2),
      // 99.54 (-48), 99.85 (-17), and the close at the end 99.90 (-12).
      {-48, "2024-03-02T09:00:01.000Z", -2, "2024-03-02T09:00:00.000Z", -12 - 1},
      // Sell at the bid 100.00: asks 100.02 (-2), 99.56 (+44), 99.87 (+13),
      // 99.92 (+8) at the end.
      {-2, "2024-03-02T09:00:00.000Z", 44, "2024-03-02T09:00:01.000Z", 8 - 1},
      // Buy at the ask 100.17 on the first day, open into the second: bids
      // 100.15 (-2), 100.00 (-17), 99.54 (-63), 99.85 (-32), 99.90 (-27).
      {-63, "2024-03-02T09:00:01.000Z", -2, "2024-03-01T09:00:02.000Z", -27 - 1},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", kTwoDays);
  dir.Write("orders.csv", std::string(kTwoDaysOrders) + "2024-03-01T09:00:02Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --commission 1 --point-value 10 --json out.json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = nlohmann::json::parse(ReadText(dir.Path("out.json")));
  const auto& orders = json["runs"][0]["orders"];
  ASSERT_EQ(orders.size(), want.size());
  // The orders go by time: the one added last is the second.
  const std::size_t at[] = {0, 2, 3, 1};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("order " + std::to_string(at[i] + 1));
    const auto& order = orders[at[i]];
    EXPECT_NEAR(order["mae_points"].get<double>(), want[i].mae, 1e-9);
    EXPECT_EQ(order["mae_time"], want[i].maeTime);
    EXPECT_NEAR(order["mfe_points"].get<double>(), want[i].mfe, 1e-9);
    EXPECT_EQ(order["mfe_time"], want[i].mfeTime);
    EXPECT_NEAR(order["profit_points"].get<double>(), want[i].profit, 1e-9);
    EXPECT_NEAR(order["mae_money"].get<double>(), want[i].mae * 10, 1e-7);
    EXPECT_NEAR(order["mfe_money"].get<double>(), want[i].mfe * 10, 1e-7);
  }
}

// On bars every point of the path counts, each at its bar's time: two
// one-minute bars of spread 2 (points of 0.01) played open, high, low,
// close, a buy and a sell open at once from the first bar's open.
TEST(ReplayStatistics, ExcursionsOnBarsFollowEveryPointOfThePath) {
  ScratchDir dir;
  dir.Write("bars.csv",
            "time,open,high,low,close,spread\n"
            "1709283600,100.00,100.15,99.90,100.05,2\n"
            "1709283660,100.05,100.10,99.80,99.95,2\n");
  dir.Write("orders.csv", "time,type\n1709283600,buy\n1709283600,sell\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome run =
      dir.Replay("bars.csv -s settings.toml -o orders.csv --path ohlc --json out.json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = nlohmann::json::parse(ReadText(dir.Path("out.json")));
  const auto& orders = json["runs"][0]["orders"];
  ASSERT_EQ(orders.size(), 2u);
  // Buy at the ask 100.02, the bids: 100.00 (-2), 100.15 (+13), 99.90
  // (-12), 100.05 (+3); 100.05 (+3), 100.10 (+8), 99.80 (-22), 99.95 (-7).
  // Sell at the bid 100.00, the asks: 100.02 (-2), 100.17 (-17), 99.92
  // (+8), 100.07 (-7); 100.07 (-7), 100.12 (-12), 99.82 (+18), 99.97 (+3).
  // Neither reaches the ladder's first step (20).
  struct Want {
    double mae;
    const char* maeTime;
    double mfe;
    const char* mfeTime;
    double profit;
  };
  const Want want[] = {
      {-22, "2024-03-01T09:01:00.000Z", 13, "2024-03-01T09:00:00.000Z", -7},
      {-17, "2024-03-01T09:00:00.000Z", 18, "2024-03-01T09:01:00.000Z", 3},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("order " + std::to_string(i + 1));
    const auto& order = orders[i];
    EXPECT_NEAR(order["mae_points"].get<double>(), want[i].mae, 1e-9);
    EXPECT_EQ(order["mae_time"], want[i].maeTime);
    EXPECT_NEAR(order["mfe_points"].get<double>(), want[i].mfe, 1e-9);
    EXPECT_EQ(order["mfe_time"], want[i].mfeTime);
    EXPECT_NEAR(order["profit_points"].get<double>(), want[i].profit, 1e-9);
    EXPECT_FALSE(order.contains("mae_money"));
  }
}

TEST(ReplayStatistics, SummaryInPointsAndMoneyWithTheDays) {
  ScratchDir dir;
  dir.Write("ticks.csv", kTwoDays);
  dir.Write("orders.csv", kTwoDaysOrders);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --summary-only --point-value 10 --currency EUR "
      "--breakdown day");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "Summary\n"
      "  orders           3 (2 won, 1 lost, 0 even)\n"
      "  total points     +11.0\n"
      "  average points   +3.7\n"
      "  largest loss     -12.0\n"
      "  time in trade    8.0s in all, 2.7s on average\n"
      "  total money      +110.00 EUR, on average +36.67 EUR\n"
      "  win rate         66.7% (2 of 3)\n"
      "  profit factor    1.92 (won +23.0 (+230.00 EUR), lost -12.0 (-120.00 EUR))\n"
      "  average win      +11.5 (+115.00 EUR)\n"
      "  average loss     -12.0 (-120.00 EUR)\n"
      "  largest win      +15.0 (+150.00 EUR)\n"
      "  max drawdown     12.0 (120.00 EUR), from 2024-03-01 09:00:02.000 to 2024-03-02 "
      "09:00:03.000\n"
      "  MTM drawdown     20.0 (200.00 EUR), from 2024-03-01 09:00:01.000 to 2024-03-02 "
      "09:00:00.000\n"
      "  losses in a row  1 at most\n"
      "  recovery factor  0.92\n"
      // Profits +15, +8, -12: mean 11/3, sample deviation sqrt(196.33).
      "  SQN              0.45\n"
      "  exposure         0.0% of the time\n"
      "  longest in trade 3.0s\n"
      "  by exit reason\n"
      "    reason                      orders  total      average    total EUR       "
      "average EUR\n"
      "    stop loss                   1       +15.0      +15.0      +150.00         +150.00\n"
      "    take profit                 0       +0.0       none       +0.00           none\n"
      "    close action (StealthMode)  0       +0.0       none       +0.00           none\n"
      "    close action (SafeMode)     0       +0.0       none       +0.00           none\n"
      "    end of data                 2       -4.0       -2.0       -40.00          -20.00\n"
      "  by day (UTC)\n"
      "    day         orders  won     total      drawdown   total EUR       drawdown EUR\n"
      "    2024-03-01  1       1       +15.0      0.0        +150.00         0.00\n"
      "    2024-03-02  2       1       -4.0       12.0       -40.00          120.00\n"
      "\n");
}

TEST(ReplayStatistics, JsonAndTheEquityCurve) {
  ScratchDir dir;
  dir.Write("ticks.csv", kTwoDays);
  dir.Write("orders.csv", kTwoDaysOrders);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml -o orders.csv --summary-only --point-value 10 --currency EUR "
      "--breakdown week --json run.json --equity equity.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Open for 2 s and 3 s of the 86403 s from the first price to the last.
  const Outcome check = dir.Run(
      "'" REPLAY_PYTHON
      "' -c \"import sys, json; j = json.load(open(sys.argv[1])); r = j['runs'][0]; "
      "s = r['statistics']; b = r['breakdown']; print(j['point_value'], j['currency'], "
      "round(s['win_rate'], 6), round(s['profit_factor'], 6), round(s['max_drawdown_points'], 6), "
      "round(s['max_drawdown_money'], 6), s['max_drawdown_start'], s['max_drawdown_end'], "
      "round(s['exposure'] * 86403, 6), s['largest_win_points'] > 0, "
      "round(s['recovery_factor'], 6), b['period'], [(p['start'], p['orders'], "
      "round(p['total_points'], 6)) for p in b['rows']], "
      "[(x['reason'], x['orders']) for x in r['by_exit_reason'] if x['orders']], "
      "round(r['orders'][2]['profit_money'], 6))\" '" +
      dir.Path("run.json") + "'");
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out,
            "10 EUR 0.666667 1.916667 12.0 120.0 2024-03-01T09:00:02.000Z "
            "2024-03-02T09:00:03.000Z 5.0 True 0.916667 week "
            "[('2024-02-26T00:00:00.000Z', 3, 11.0)] "
            "[('stop loss', 1), ('end of data', 2)] 80.0\n");
  const auto equity = OrderRows(CsvRows(ReadText(dir.Path("equity.csv"))));
  ASSERT_EQ(equity.size(), 3u);
  struct Row {
    const char* time;
    const char* order;
    double cumulative, drawdown;
  };
  const std::vector<Row> expected = {{"2024-03-01T09:00:02.000Z", "1", 15, 0},
                                     {"2024-03-02T09:00:03.000Z", "2", 3, 12},
                                     {"2024-03-02T09:00:03.000Z", "3", 11, 4}};
  for (std::size_t i = 0; i < equity.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    ASSERT_EQ(equity[i].size(), 14u);
    EXPECT_EQ(equity[i][0], "ticks");
    EXPECT_EQ(equity[i][1], expected[i].time);
    EXPECT_EQ(equity[i][2], expected[i].order);
    EXPECT_NEAR(std::stod(equity[i][4]), expected[i].cumulative, 1e-6);
    EXPECT_NEAR(std::stod(equity[i][5]), expected[i].drawdown, 1e-6);
    EXPECT_NEAR(std::stod(equity[i][7]), expected[i].cumulative * 10, 1e-5);
  }
}

// The orders are played in groups on several threads; the statistics,
// worked out from all of them in one fixed order, come out the same.
TEST(ReplayStatistics, OneAndEightJobsGiveTheSameBytes) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  const std::string common = "'" + sample + "/ticks.csv' -s '" + sample + "/stealth.toml' -o '" +
                             sample +
                             "/orders.csv' --summary-only --no-progress --point-value 10 "
                             "--breakdown day --commission 1 --slippage 1 --min-stop-distance 20 ";
  const Outcome one = dir.Replay(common + "--jobs 1 --json one.json --equity one.csv");
  const Outcome eight = dir.Replay(common + "--jobs 8 --json eight.json --equity eight.csv");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(eight.exitCode, 0) << eight.err;
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(ReadText(dir.Path("one.json")), ReadText(dir.Path("eight.json")));
  EXPECT_EQ(ReadText(dir.Path("one.csv")), ReadText(dir.Path("eight.csv")));
  EXPECT_EQ(OrderRows(CsvRows(ReadText(dir.Path("one.csv")))).size(), 8u);
}

// Without orders every figure is there and says so.
TEST(ReplayStatistics, NoOrderOpened) {
  ScratchDir dir;
  dir.Write("ticks.csv", kFlat);
  dir.Write("orders.csv", "time,type\n2024-03-02T00:00:00Z,buy\n");
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay("ticks.csv -s settings.toml -o orders.csv --summary-only");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* line :
       {"  win rate         none\n", "  profit factor    none (won +0.0, lost +0.0)\n",
        "  average win      none\n", "  max drawdown     0.0\n", "  recovery factor  none\n",
        "  exposure         0.0% of the time\n", "  longest in trade none\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  }
}

struct Usage {
  const char* name;
  const char* arguments;
  const char* expected;
};

TEST(ReplayBroker, OptionsThatDoNotFitAreNamed) {
  const std::vector<Usage> cases = {
      {"negative slippage", "--slippage -1",
       "--slippage takes a number of points of 0 or more (not -1)"},
      {"commission not finite", "--commission inf",
       "--commission takes a number of points of 0 or more (not inf)"},
      {"negative distance", "--min-stop-distance -0.5",
       "--min-stop-distance takes a number of points of 0 or more (not -0.5)"},
      {"point value of zero", "--point-value 0",
       "--point-value must be a number above zero (not 0)"},
      {"currency alone", "--currency EUR", "--currency labels money: give the --point-value too"},
      {"unknown period", "--breakdown year", "--breakdown: 'year' is none of day, week, month"},
      {"breakdown of a sweep", "--breakdown day --sweep StepPoints=10,20",
       "--breakdown and --equity show one replay; a sweep writes --csv or --json"},
      {"equity of a sweep", "--equity e.csv --sweep StepPoints=10,20",
       "--breakdown and --equity show one replay; a sweep writes --csv or --json"},
  };
  ScratchDir dir;
  dir.Write("ticks.csv", kFlat);
  dir.Write("settings.toml", Settings(""));
  for (const Usage& usage : cases) {
    SCOPED_TRACE(usage.name);
    const Outcome run =
        dir.Replay(std::string("ticks.csv -s settings.toml --open buy ") + usage.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, std::string("tarnvex-replay: ") + usage.expected + " (see --help)\n");
  }
}

// A sweep under the broker's rules writes the statistics of every
// combination, after the columns it wrote before.
TEST(ReplayBroker, SweepWithTheBrokersRules) {
  ScratchDir dir;
  dir.Write("ticks.csv", kClimb);
  dir.Write("settings.toml", Settings(""));
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --sweep StepPoints=20,1000 --min-stop-distance 12 "
      "--commission 1 --point-value 2 --csv ranking.csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string csv = ReadText(dir.Path("ranking.csv"));
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "rank,StepPoints,total_points,orders,wins,losses,largest_loss,win_rate,"
            "profit_factor,expectancy_points,average_win_points,average_loss_points,"
            "largest_win_points,max_drawdown_points,max_drawdown_start,max_drawdown_end,"
            "longest_losing_run,recovery_factor,exposure,longest_in_trade_seconds,refusals,"
            "commission_points,sqn,max_drawdown_mtm_points,max_drawdown_mtm_start,"
            "max_drawdown_mtm_end,sharpe,sortino,cagr,calmar,total_money,max_drawdown_money,"
            "max_drawdown_mtm_money");
  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 2u);
  // Steps of 20: as in the refusal above, 39 less the commission. Steps of
  // 1000 never move the stop: the order ends with the data at +20, less 1.
  struct Row {
    const char* step;
    double total;
    const char* refusals;
  };
  const std::vector<Row> expected = {{"20", 38, "1"}, {"1000", 19, "0"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("rank " + std::to_string(i + 1));
    ASSERT_EQ(rows[i].size(), 33u);
    EXPECT_EQ(rows[i][1], expected[i].step);
    EXPECT_NEAR(std::stod(rows[i][2]), expected[i].total, 1e-6);
    EXPECT_EQ(rows[i][7], "1");    // win rate
    EXPECT_EQ(rows[i][8], "inf");  // profit factor, without a loss
    EXPECT_EQ(rows[i][20], expected[i].refusals);
    EXPECT_EQ(rows[i][21], "1");                                       // commission
    EXPECT_EQ(rows[i][22], "");                                        // SQN: one order
    EXPECT_NEAR(std::stod(rows[i][30]), expected[i].total * 2, 1e-6);  // in money
  }
}

}  // namespace
}  // namespace replay_test
