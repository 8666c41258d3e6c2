// Writes a walk-forward report of three folds drawn up by hand (one
// skipped, a change of choice, money and an infinite profit factor), for
// the browser test to read back what the page shows.
//   tarnvex-replay-report-folds FILE.html
#include <tarnvex/replay/writers.h>

#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

#include "input/times/time_parser.h"

namespace replay = tarnvex::replay;

namespace {

replay::Summary Result(std::size_t wins, std::size_t losses, double total) {
  replay::Summary s;
  s.orders = wins + losses;
  s.wins = wins;
  s.losses = losses;
  s.totalPoints = total;
  s.averagePoints = total / static_cast<double>(s.orders);
  s.largestLoss = -20;
  s.timeInTrade = 3600.0 * static_cast<double>(s.orders);
  s.averageTimeInTrade = 3600;
  return s;
}

double Time(const char* text) {
  replay::TimeParser parser;
  double seconds = 0;
  std::string error;
  std::size_t offset = 0;
  parser.Parse(text, seconds, error, offset);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarnvex-replay-report-folds FILE.html\n";
    return 2;
  }
  replay::WalkForwardResult result;
  result.axes = {replay::ParseSweepAxis("StepPoints=40,60")};
  result.combinations = {0, 1};
  result.request = replay::ParseWalkForward("7d:7d", false);
  result.context.pricesFile = "folds.csv";
  result.context.settings.params[tarnvex::PointSize] = 0.01;
  result.context.money = replay::MoneyUnit{2.0, "USD", std::nullopt, 252};
  const auto fold = [](const char* from, const char* middle, const char* to,
                       std::optional<std::size_t> chosen, const replay::Summary& in,
                       const replay::Summary& out, std::size_t rank) {
    replay::FoldResult f;
    f.fold = {Time(from), Time(middle), Time(middle), Time(to)};
    f.chosen = chosen;
    f.inSample.summary = in;
    f.outOfSample.summary = out;
    f.outOfSampleRank = rank;
    return f;
  };
  // The second fold's test week holds no prices: skipped. The third
  // chooses another setting than the first, the fold before it that ran.
  result.folds = {
      fold("2024-03-01T00:00:00Z", "2024-03-08T00:00:00Z", "2024-03-15T00:00:00Z", 0,
           Result(4, 1, 120), Result(1, 2, -35.5), 2),
      fold("2024-03-08T00:00:00Z", "2024-03-15T00:00:00Z", "2024-03-22T00:00:00Z", std::nullopt, {},
           {}, 0),
      fold("2024-03-15T00:00:00Z", "2024-03-22T00:00:00Z", "2024-03-29T00:00:00Z", 1,
           Result(3, 1, 80), Result(2, 1, 10), 1),
  };
  result.folds[1].testEmpty = true;
  result.folds[2].changed = true;
  result.changes = 1;
  result.stitched.orders = 6;
  result.stitched.wins = 3;
  result.stitched.losses = 3;
  result.stitched.total = -25.5;
  result.stitched.maxDrawdown.points = 40.5;
  result.stitched.profitFactor = std::numeric_limits<double>::infinity();
  result.trainDays = 14;
  result.testDays = 14;
  result.inSampleTotal = 200;
  result.inSamplePerDay = 200.0 / 14;
  result.outOfSamplePerDay = -25.5 / 14;
  result.efficiency = -25.5 / 200;
  result.equity = {{Time("2024-03-09T12:00:00Z"), 0, 0, -40.5, -40.5, 40.5},
                   {Time("2024-03-23T12:00:00Z"), 2, 3, 15, -25.5, 25.5}};
  std::ofstream out(argv[1], std::ios::binary);
  replay::WriteHtml(out, result, replay::HeatmapAxes{});
  return out.good() ? 0 : 1;
}
