/*
 * Declares the output options and turns the given ones into one OutputSet. A single table of
 * member pointers drives both the registration and Set. Check tests the values by themselves, and
 * each of the other three checks tests them against one mode of the run; all of them throw
 * UsageError at the first problem and change nothing.
 */
#include "cli/options/output_options.h"

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/writers.h>

namespace tarnvex::replay::cli {

namespace {

// Every option that writes a file: the one list both the command line and
// the set of outputs are made from, so that no output can be added without
// the checks of the set.
struct OutputOption {
  const char* name;
  // A pointer to a member rather than to an object, so one constant table serves any OutputOptions
  // through this->*path.
  std::string OutputOptions::*path;
  const char* help;
};
const OutputOption kOutputs[] = {
    {"--events", &OutputOptions::events, "write every event as CSV to FILE"},
    {"--json", &OutputOptions::json, "write the results as JSON to FILE ('-' for standard output)"},
    {"--equity", &OutputOptions::equity, "write the equity curve as CSV to FILE"},
    {"--chart", &OutputOptions::chart, "draw the orders as SVG into FILE"},
    {"--csv", &OutputOptions::csv, "sweep: write the ranked table as CSV to FILE"},
    {"--report", &OutputOptions::report,
     "write an interactive HTML report into FILE: summary, equity, orders and their charts, a "
     "sweep's ranking and heatmap, or a walk-forward's folds and stitched equity"},
};

}  // namespace

void OutputOptions::Add(CLI::App& app) {
  const char* group = "Outputs";
  for (const OutputOption& output : kOutputs) {
    // The parser writes into the bound members while it parses, so this object must stay where it
    // is until parsing is over.
    app.add_option(output.name, this->*output.path, output.help)->type_name("FILE")->group(group);
  }
  app.add_option("--chart-orders", chartOrders, "draw at most N orders (20)")->group(group);
  app.add_option("--heatmap", heatmap,
                 "sweep report: the two swept settings of the heatmap, NAME,NAME (the first two)")
      ->group(group);
  app.add_flag("--summary-only", summaryOnly, "print the summary without the event tables")
      ->group(group);
  app.add_option("--top", top, "sweep: rows of the ranked table to print (20)")->group(group);
}

void OutputOptions::Check() const {
  // The count is signed so that a typed -5 arrives here as -5 and can be echoed; 0 passes.
  if (chartOrders < 0) {
    throw UsageError("--chart-orders " + std::to_string(chartOrders) +
                     ": the number of orders to draw is 0 or more");
  }
  if (top < 0) {
    throw UsageError("--top " + std::to_string(top) + ": the number of rows is 0 or more");
  }
  if (!report.empty() && !HtmlReportAvailable()) {
    throw UsageError(
        "--report: this tarnvex-replay was built without the charting library; run `npm ci` in "
        "tools/replay/report (scripts/deps.sh does) and build it again");
  }
}

void OutputOptions::CheckReplay() const {
  // A plain replay has no swept settings, so --heatmap is refused even beside --report; the other
  // two modes accept that pair.
  if (!heatmap.empty()) {
    throw UsageError(
        "--heatmap chooses the heatmap of a sweep's --report; give --sweep and --report");
  }
  if (!csv.empty()) {
    throw UsageError("--csv writes the ranked table of a sweep; give --sweep");
  }
}

void OutputOptions::CheckSweep(bool shard) const {
  if (!heatmap.empty() && report.empty()) {
    throw UsageError(
        "--heatmap chooses the heatmap of a sweep's --report; give --sweep and --report");
  }
  if (!events.empty() || !chart.empty()) {
    throw UsageError("--events and --chart show one replay; a sweep writes --csv or --json");
  }
  if (!equity.empty()) {
    throw UsageError("--breakdown and --equity show one replay; a sweep writes --csv or --json");
  }
  // A shard must have --json and may have neither --csv nor --report: --shard 2/4 with --json
  // part.json passes, and adding --csv is refused. One part holds only some of the combinations,
  // so a ranking made from it would not be that of the sweep.
  if (shard && (json.empty() || !csv.empty() || !report.empty())) {
    throw UsageError("--shard writes its part with --json PART.json; merge writes the ranking");
  }
}

void OutputOptions::CheckWalkForward() const {
  if (!heatmap.empty() && report.empty()) {
    throw UsageError(
        "--heatmap chooses the heatmap of a sweep's --report; give --sweep and --report");
  }
  if (!events.empty() || !chart.empty()) {
    throw UsageError("--events and --chart show one replay; a walk-forward writes --csv or --json");
  }
  if (!equity.empty()) {
    throw UsageError(
        "--breakdown and --equity show one replay; a walk-forward writes its equity with --csv "
        "or --json");
  }
}

OutputSet OutputOptions::Set() const {
  OutputSet set;
  for (const OutputOption& output : kOutputs) {
    // An option that was not given has an empty path, which OutputSet::Add drops. The order of the
    // table becomes the order in which the outputs are later committed.
    set.Add(output.name, this->*output.path);
  }
  return set;
}

}  // namespace tarnvex::replay::cli
