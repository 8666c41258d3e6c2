// The replay engine from C++: prices held in memory, one replay of two
// orders, and the figures a trader reads. Build it against the installed
// package (find_package(TarnvexReplay), target TarnvexReplay::TarnvexReplay).
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <cstdint>
#include <iostream>
#include <vector>

namespace replay = tarnvex::replay;

int main() {
  // Ticks of a five-decimal pair, one a second from 2024-03-07 08:00 UTC:
  // times in nanoseconds since 1970 (as a DataFrame's index holds them).
  std::vector<std::int64_t> time;
  std::vector<double> bid;
  std::vector<double> ask;
  const std::int64_t start = 1709798400;
  for (int i = 0; i < 600; ++i) {
    time.push_back((start + i) * 1'000'000'000);
    bid.push_back(1.08500 + 0.00001 * (i < 300 ? i : 600 - i));
    ask.push_back(bid.back() + 0.00012);
  }
  replay::PriceColumns columns;
  columns.time = time;
  columns.bid = bid;
  columns.ask = ask;

  replay::Request request;
  request.prices = replay::PriceSource::Memory(columns, "EURUSD ticks");
  // StealthMode gives every order a stop loss 80 points and a take profit
  // 150 points away; the step ladder then locks in profit 40 points at a
  // time. Every setting is given: the engine takes no defaults.
  replay::Settings& s = request.settings;
  s.flags[tarnvex::UseStealth] = 1;
  s.params[tarnvex::StepPoints] = 40;
  s.params[tarnvex::TrailAfterSteps] = 1;
  s.params[tarnvex::MaxLossPoints] = 60;
  s.params[tarnvex::TakeProfitPoints] = 150;
  s.params[tarnvex::StopLossPoints] = 80;
  s.params[tarnvex::StallExitHours] = 6;
  s.params[tarnvex::LossExitHours] = 12;
  s.params[tarnvex::LossExitPoints] = 50;
  s.params[tarnvex::PointSize] = 0.00001;
  s.params[tarnvex::StopGapPoints] = 20;
  // A buy at the first price and a sell five minutes later.
  request.orders = {{static_cast<double>(start), 0, 0}, {static_cast<double>(start + 300), 1, 0}};

  try {
    const replay::ReplayResult result = replay::Replay(request);
    const replay::Statistics& figures = result.runs.front().statistics;
    std::cout << "orders " << figures.orders << ", total " << figures.total << " points, win rate "
              << figures.winRate.value_or(0) * 100 << "%\n\n";
    replay::WriteText(std::cout, result, /*summaryOnly=*/true);
  } catch (const replay::InputError& error) {  // the prices: error.line() is the row
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const replay::UsageError& error) {  // the request
    std::cerr << error.what() << "\n";
    return 2;
  }
  return 0;
}
