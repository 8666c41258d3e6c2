// tarnvex-replay PRICES ...: the orders replayed once, or once per path.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"
#include "cli/progress.h"

namespace tarnvex::replay::cli {
namespace {

class ReplayCommand final : public Command {
 public:
  explicit ReplayCommand(const RunOptions& options) : options_(options) {}

  void Setup() override {
    builder_ = options_.Check();
    options_.outputs.CheckReplay();
    if (!options_.outputs.chart.empty() && options_.prices.SeveralPaths()) {
      throw UsageError("--chart draws one replay: choose one --path");
    }
  }

  int Run() override {
    const OutputOptions& out = options_.outputs;
    Request request = RunOptions::Build(builder_);
    request.recordEvents =
        !out.summaryOnly || !out.events.empty() || !out.json.empty() || !out.report.empty();
    // Only --equity and the report show the curve.
    request.markedCurve = !out.equity.empty() || !out.report.empty();
    // The report draws every order's prices; the chart only those it draws.
    if (!out.report.empty()) {
      request.chartOrders = request.orders.size();
    } else if (!out.chart.empty()) {
      request.chartOrders = static_cast<std::size_t>(out.chartOrders);
    }
    ProgressBars bars(options_.prices.prices, !options_.noProgress && StandardErrorIsTerminal());
    request.progress = bars.Callback();
    const ReplayResult result = Replay(request);
    bars.Finish();
    OutputSet outputs = out.Set();
    outputs.Write("--events", [&](std::ostream& file) { WriteEventsCsv(file, result); });
    outputs.Write("--equity", [&](std::ostream& file) { WriteEquityCsv(file, result); });
    outputs.Write("--json", [&](std::ostream& file) { WriteJson(file, result, Spelling); });
    outputs.Write("--chart", [&](std::ostream& file) {
      WriteSvg(file, result, static_cast<std::size_t>(out.chartOrders));
    });
    outputs.Write("--report", [&](std::ostream& file) { WriteHtml(file, result); });
    outputs.Commit();
    WriteNotes(std::cerr, result.context, "tarnvex-replay: ", Spelling);
    if (!outputs.TakesStandardOutput()) {
      WriteText(std::cout, result, out.summaryOnly);
    }
    return 0;
  }

 private:
  const RunOptions& options_;
  RequestBuilder builder_;
};

}  // namespace

std::unique_ptr<Command> MakeReplay(const RunOptions& options) {
  return std::make_unique<ReplayCommand>(options);
}

}  // namespace tarnvex::replay::cli
