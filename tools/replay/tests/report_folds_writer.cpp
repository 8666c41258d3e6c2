// Writes a sweep report that has walk-forward folds, for the browser test:
// the sweep does not make folds itself, so this draws up two of them.
//   tarnvex-replay-report-folds FILE.html
#include <fstream>
#include <iostream>
#include <vector>

#include "input/times/time_text.h"
#include "output/html/html_report.h"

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
  const std::vector<replay::SweepAxis> axes = {replay::ParseSweepAxis("StepPoints=40,60")};
  replay::SweepResults sweep;
  sweep.axes = axes;
  sweep.rows = {
      {0, {40}, {Result(6, 2, 150)}, {}, 150},
      {1, {60}, {Result(5, 3, 90)}, {}, 90},
  };
  replay::RankSweep(sweep);
  replay::Settings settings;
  settings.params[tarnvex::PointSize] = 0.01;
  const replay::ReportContext context{"folds.csv", replay::PriceKind::Ticks, settings};
  const std::vector<replay::WalkForwardFold> folds = {
      {Time("2024-03-01T00:00:00Z"),
       Time("2024-03-08T00:00:00Z"),
       Time("2024-03-08T00:00:00Z"),
       Time("2024-03-15T00:00:00Z"),
       {{"StepPoints", 40}},
       Result(4, 1, 120),
       Result(1, 2, -35.5)},
      {Time("2024-03-08T00:00:00Z"),
       Time("2024-03-15T00:00:00Z"),
       Time("2024-03-15T00:00:00Z"),
       Time("2024-03-22T00:00:00Z"),
       {{"StepPoints", 60}},
       Result(3, 1, 80),
       Result(2, 1, 10)},
  };
  std::ofstream out(argv[1], std::ios::binary);
  replay::WriteSweepHtmlReport(out, context, axes, sweep.layout, sweep.rows,
                               replay::ChooseHeatmapAxes("", axes), folds);
  return out.good() ? 0 : 1;
}
