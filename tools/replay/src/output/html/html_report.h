// The interactive report: one self-contained HTML file with the summary,
// the equity curve, the list of orders and each order's chart, or for a
// sweep the ranked table and a heatmap over two swept settings. The page,
// its script and the charting library are built into the tool; the data
// goes into the page as JSON that the page's script draws.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/sweep.h"
#include "output/chart.h"
#include "output/report.h"

namespace tarnvex::replay {

// One figure of a summary as the report shows it. format tells the page how
// to write the value: "count", "points", "duration" (seconds), "ratio" or
// "percent" (a fraction: 0.5 is 50%); a value that is not finite is shown
// as none.
struct ReportFigure {
  const char* key;
  const char* label;
  const char* format;
  double value;
};

// Every figure of a summary and its statistics, in the order the report
// shows them. The report takes a run's figures only from here, for runs,
// paths, sweep rows and folds alike, so a figure added to Summary or
// Statistics needs only a line here. Figures a Statistics leaves unset are
// none.
std::vector<ReportFigure> SummaryFigures(const Summary& summary, const Statistics& statistics = {});

// One walk-forward fold: the settings chosen on an in-sample window of
// time, and how they did there and on the window after it.
struct WalkForwardFold {
  double inSampleFrom = 0, inSampleTo = 0;
  double outOfSampleFrom = 0, outOfSampleTo = 0;
  std::vector<std::pair<std::string, double>> chosen;  // setting name, value
  Summary inSample, outOfSample;
};

// The two swept settings that a sweep's heatmap spreads out, as indices into
// the axes; y is empty with a single axis.
struct HeatmapAxes {
  std::size_t x = 0;
  std::optional<std::size_t> y;
};

// Reads --heatmap NAME,NAME (or a single NAME); an empty request takes the
// first two axes. Throws std::invalid_argument naming a setting that is not
// swept, one named twice or a request of more than two names.
HeatmapAxes ChooseHeatmapAxes(const std::string& request, const std::vector<SweepAxis>& axes);

// Whether this build of the tool can write the report: the charting library
// is built in when its npm package was installed at build time.
bool HtmlReportAvailable();

// The report of one replay (or of one per bar path). chart recorded the
// first run's prices and levels.
void WriteHtmlReport(std::ostream& out, const ReportContext& context,
                     const std::vector<LabelledRun>& runs, const ChartRecorder& chart);

// The report of a sweep; rows ranked best first (RankSweep).
void WriteSweepHtmlReport(std::ostream& out, const ReportContext& context,
                          const std::vector<SweepAxis>& axes, const SweepLayout& layout,
                          const std::vector<SweepRow>& rows, const HeatmapAxes& heatmap,
                          std::span<const WalkForwardFold> folds = {});

// Text made safe for the page: for HTML (&, <, >, quotes) and, inside a JSON
// string, for a script element (</script>, <!--). Both write U+2028 and
// U+2029, which once ended a line of script, as escapes. Bytes that are not
// UTF-8 become U+FFFD.
std::string HtmlEscape(const std::string& text);
std::string JsonForScript(const std::string& text);

}  // namespace tarnvex::replay
