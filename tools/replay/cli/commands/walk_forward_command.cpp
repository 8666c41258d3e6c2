// tarnvex-replay PRICES --sweep ... --walk-forward TRAIN:TEST: the best
// combination of each training window, replayed on the window after it.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"
#include "cli/progress.h"

namespace tarnvex::replay::cli {
namespace {

class WalkForwardCommand final : public Command {
 public:
  explicit WalkForwardCommand(const RunOptions& options) : options_(options) {}

  void Setup() override {
    builder_ = options_.Check();
    const OutputOptions& out = options_.outputs;
    // A walk-forward chooses on each fold: there is no one ranking to map,
    // and an option that would do nothing is refused, not ignored.
    if (!out.heatmap.empty()) {
      throw UsageError(
          "--heatmap chooses the heatmap of a sweep's --report; a walk-forward's report has "
          "none, as it chooses on each fold");
    }
    out.CheckWalkForward();
    if (!options_.broker.breakdown.empty()) {
      throw UsageError(
          "--breakdown and --equity show one replay; a walk-forward writes its equity with --csv "
          "or --json");
    }
  }

  int Run() override {
    Request request = RunOptions::Build(builder_);
    ProgressBars bars(options_.prices.prices, !options_.noProgress && StandardErrorIsTerminal());
    request.progress = bars.Callback();
    const WalkForwardResult result = WalkForward(request);
    bars.Finish();
    OutputSet outputs = options_.outputs.Set();
    outputs.Write("--csv", [&](std::ostream& file) { WriteCsv(file, result); });
    outputs.Write("--json", [&](std::ostream& file) { WriteJson(file, result); });
    outputs.Write("--report", [&](std::ostream& file) { WriteHtml(file, result, HeatmapAxes{}); });
    outputs.Commit();
    if (!outputs.TakesStandardOutput()) {
      WriteText(std::cout, result);
    }
    WriteNotes(std::cerr, result.context, "tarnvex-replay: ", Spelling);
    return 0;
  }

 private:
  const RunOptions& options_;
  RequestBuilder builder_;
};

}  // namespace

std::unique_ptr<Command> MakeWalkForward(const RunOptions& options) {
  return std::make_unique<WalkForwardCommand>(options);
}

}  // namespace tarnvex::replay::cli
