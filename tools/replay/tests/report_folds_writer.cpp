// Writes a walk-forward report of two folds drawn up by hand, for the
// browser test to read back what each fold shows.
//   tarnvex-replay-report-folds FILE.html
#include <tarnvex/replay/writers.h>

#include <fstream>
#include <iostream>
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
  result.context.pricesFile = "folds.csv";
  result.context.settings.params[tarnvex::PointSize] = 0.01;
  const auto fold = [](const char* from, const char* middle, const char* to, std::size_t chosen,
                       const replay::Summary& in, const replay::Summary& out) {
    replay::FoldResult f;
    f.fold = {Time(from), Time(middle), Time(middle), Time(to)};
    f.chosen = chosen;
    f.inSample.summary = in;
    f.outOfSample.summary = out;
    return f;
  };
  result.folds = {
      fold("2024-03-01T00:00:00Z", "2024-03-08T00:00:00Z", "2024-03-15T00:00:00Z", 0,
           Result(4, 1, 120), Result(1, 2, -35.5)),
      fold("2024-03-08T00:00:00Z", "2024-03-15T00:00:00Z", "2024-03-22T00:00:00Z", 1,
           Result(3, 1, 80), Result(2, 1, 10)),
  };
  std::ofstream out(argv[1], std::ios::binary);
  replay::WriteHtml(out, result, replay::ChooseHeatmapAxes("", result.axes));
  return out.good() ? 0 : 1;
}
