// The pieces of a replay's text that other texts share.
#pragma once

#include <tarnvex/replay/results.h>

#include <ostream>
#include <string>

namespace tarnvex::replay {

void PrintEventTables(std::ostream& out, const RunContext& context, const RunResult& run);
void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title);
// The lines of the summary that follow PrintSummary's: the statistics, the
// broker's rules at work, the table by exit reason and, when asked for,
// the breakdown by period.
void PrintStatistics(std::ostream& out, const RunContext& context, const Run& run);
// With several paths: each order's result under each path, how far they
// lie apart, and whether the sign changes.
void PrintPathSensitivity(std::ostream& out, const std::vector<Run>& runs);

}  // namespace tarnvex::replay
