// tarnvex-replay PRICES --sweep ...: every combination replayed and ranked,
// or with --shard one part of them, written for merge.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/quoting.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"
#include "cli/progress.h"

namespace tarnvex::replay::cli {
namespace {

class SweepCommand final : public Command {
 public:
  explicit SweepCommand(const RunOptions& options) : options_(options) {}

  void Setup() override {
    builder_ = options_.Check();
    const OutputOptions& out = options_.outputs;
    out.CheckSweep(!options_.sweep.shard.empty());
    if (!options_.broker.breakdown.empty()) {
      throw UsageError("--breakdown and --equity show one replay; a sweep writes --csv or --json");
    }
    if (!out.report.empty()) {
      heatmap_ = ChooseHeatmapAxes(out.heatmap, builder_.Axes());
    }
  }

  int Run() override {
    const OutputOptions& out = options_.outputs;
    Request request = RunOptions::Build(builder_);
    if (request.shard && request.prices.path == "-") {
      throw UsageError(
          "--shard: the parts of a sweep are told apart by the contents of the price file, so "
          "it must be a file, not standard input");
    }
    ProgressBars bars(options_.prices.prices, !options_.noProgress && StandardErrorIsTerminal());
    request.progress = bars.Callback();
    OutputSet outputs = out.Set();
    if (request.shard) {
      const SweepPart part = SweepShard(request);
      bars.Finish();
      outputs.Write("--json", [&](std::ostream& file) { WritePart(file, part); });
      outputs.Commit();
      if (!outputs.TakesStandardOutput()) {
        std::cout << "Part " << part.part << " of " << part.parts << ": "
                  << part.results.rows.size() << " of the sweep's " << part.results.replayed
                  << " combinations, written to " << QuoteName(out.json) << "\n";
      }
      return 0;
    }
    const SweepResult result = Sweep(request);
    bars.Finish();
    outputs.Write("--report", [&](std::ostream& file) { WriteHtml(file, result, heatmap_); });
    outputs.Write("--csv", [&](std::ostream& file) { WriteCsv(file, result.table); });
    outputs.Write("--json", [&](std::ostream& file) { WriteJson(file, result.table); });
    outputs.Commit();
    if (!outputs.TakesStandardOutput()) {
      WriteText(std::cout, result.table, static_cast<std::size_t>(out.top));
    }
    WriteNotes(std::cerr, result.context, "tarnvex-replay: ", Spelling);
    return 0;
  }

 private:
  const RunOptions& options_;
  RequestBuilder builder_;
  HeatmapAxes heatmap_;
};

}  // namespace

std::unique_ptr<Command> MakeSweep(const RunOptions& options) {
  return std::make_unique<SweepCommand>(options);
}

}  // namespace tarnvex::replay::cli
