// What a replay prints and writes: the table of events per order and the
// summary for people, CSV and JSON for scripts.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "format.h"
#include "simulation.h"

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
};

void PrintEventTables(std::ostream& out, const ReportContext& context, const RunResult& run);
void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title);
// With several paths: each order's result under each path, how far they
// lie apart, and whether the sign changes.
void PrintPathSensitivity(std::ostream& out, const std::vector<LabelledRun>& runs);

void WriteEventsCsv(std::ostream& out, const std::vector<LabelledRun>& runs);
void WriteJson(std::ostream& out, const ReportContext& context,
               const std::vector<LabelledRun>& runs);

}  // namespace tarnvex::replay
