// What a replay prints and writes: the table of events per order and the
// summary for people, CSV and JSON for scripts.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "simulation.h"
#include "skipped_rows.h"

namespace tarnvex::replay {

// One replay of the price file: "ticks", or the name of a bar path.
struct LabelledRun {
  std::string label;
  RunResult result;
};

struct ReportContext {
  std::string pricesFile;
  PriceKind kind = PriceKind::Ticks;
  Settings settings;
  const SkippedRows* skipped = nullptr;  // --skip-bad-rows: the rows left out
};

// Decimals to print prices with: those of PointSize, plus one for the
// half points of a trailing stop.
int PriceDecimals(double pointSize);
// The shortest text that reads back as the same double.
std::string Exact(double value);
// Points to a tenth with their sign; a loss that rounds away shows as +0.0.
std::string Points(double points);
// Text padded with blanks to a column's width.
std::string Pad(std::string text, std::size_t width);

void PrintEventTables(std::ostream& out, const ReportContext& context, const RunResult& run);
void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title);
// With several paths: each order's result under each path, how far they
// lie apart, and whether the sign changes.
void PrintPathSensitivity(std::ostream& out, const std::vector<LabelledRun>& runs);

void WriteEventsCsv(std::ostream& out, const std::vector<LabelledRun>& runs);
void WriteJson(std::ostream& out, const ReportContext& context,
               const std::vector<LabelledRun>& runs);

}  // namespace tarnvex::replay
