// The writers of the engine's results: for people (text, SVG, HTML) and
// for scripts (CSV, JSON). Each writes one result to one stream; what a
// command prints and writes is made of these.
#pragma once

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/results.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::replay {

// ---- A replay ----
// The event table of every order (unless summaryOnly), the summary and the
// statistics of every run, and with several paths each order's result
// under each.
void WriteText(std::ostream& out, const ReplayResult& result, bool summaryOnly = false);
// Every event as CSV; with a point value every profit also in money.
void WriteEventsCsv(std::ostream& out, const ReplayResult& result);
// The equity curve of each run: one row per closed order, by closing time.
void WriteEquityCsv(std::ostream& out, const ReplayResult& result);
// The messages of the rows left out name options as spell writes them.
void WriteJson(std::ostream& out, const ReplayResult& result,
               const OptionSpelling& spell = PlainSpelling);
// The chart: one panel per order of the first run, at most panels of them
// (no more than the result's chart holds).
void WriteSvg(std::ostream& out, const ReplayResult& result, std::size_t panels);
// The interactive report: one self-contained page.
void WriteHtml(std::ostream& out, const ReplayResult& result);

// What the reading noticed, said once a replay, a sweep or a walk-forward
// is done: prices replayed from their last row, a PointSize that does not
// fit the prices, the rows left out (the count, then the first few, each
// on a line of its own). Nothing when there is nothing to say. Each note
// is a line that begins with lead (a program's name, "tarnvex-replay: ");
// the options they name are written as spell writes them
// ("--skip-bad-rows", "skip_bad_rows=True").
void WriteNotes(std::ostream& out, const RunContext& context, std::string_view lead = {},
                const OptionSpelling& spell = PlainSpelling);

// ---- A sweep ----
// The ranked table, its first `shown` rows.
void WriteText(std::ostream& out, const SweepTable& table, std::size_t shown);
void WriteCsv(std::ostream& out, const SweepTable& table);
void WriteJson(std::ostream& out, const SweepTable& table);
// A part, for MergeParts on another machine.
void WritePart(std::ostream& out, const SweepPart& part);

// The two swept settings that a sweep's heatmap spreads out, as indices into
// the axes; y is empty with a single axis.
struct HeatmapAxes {
  std::size_t x = 0;
  std::optional<std::size_t> y;
};
// Reads NAME,NAME (or a single NAME); an empty request takes the first two
// axes. Throws UsageError naming a setting that is not swept, one named
// twice or a request of more than two names.
HeatmapAxes ChooseHeatmapAxes(const std::string& request, const std::vector<SweepAxis>& axes);
// The report of a sweep: the ranked table and the heatmap.
void WriteHtml(std::ostream& out, const SweepResult& result, const HeatmapAxes& heatmap);

// ---- A walk-forward ----
void WriteText(std::ostream& out, const WalkForwardResult& result);
// One table: a row per fold, a row for the stitched total, then a row per
// order of the stitched equity curve, told apart by the first column.
void WriteCsv(std::ostream& out, const WalkForwardResult& result);
void WriteJson(std::ostream& out, const WalkForwardResult& result);
void WriteHtml(std::ostream& out, const WalkForwardResult& result, const HeatmapAxes& heatmap);

// ---- inspect ----
// The command line's printout; the errors it shows name options as spell
// writes them.
void WriteText(std::ostream& out, const InspectResult& result,
               const OptionSpelling& spell = PlainSpelling);

// Whether this build can write the HTML report: the charting library is
// built in when its npm package was installed at build time.
bool HtmlReportAvailable();

}  // namespace tarnvex::replay
