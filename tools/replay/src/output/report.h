// What a replay prints and writes: the table of events per order and the
// summary for people, CSV and JSON for scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/statistics.h"
#include "input/skipped_rows.h"
#include "model/simulation.h"
#include "util/numbers.h"

namespace tarnvex::replay {

// One replay of the price file: "ticks", or the name of a bar path.
struct LabelledRun {
  std::string label;
  RunResult result;
  Statistics statistics = {};
};

struct ReportContext {
  std::string pricesFile;
  PriceKind kind = PriceKind::Ticks;
  Settings settings;
  BrokerRules broker = {};
  MoneyUnit money = {};
  std::optional<Period> breakdown = {};
  const SkippedRows* skipped = nullptr;  // --skip-bad-rows: the rows left out
  // The zone the file's times were written in (--timezone NAME, or an offset
  // such as -05:00); empty for UTC.
  std::string fileZone = {};
};

void PrintEventTables(std::ostream& out, const ReportContext& context, const RunResult& run);
void PrintSummary(std::ostream& out, const Summary& summary, const std::string& title);
// The lines of the summary that follow PrintSummary's: the statistics, the
// broker's rules at work, the table by exit reason and, when asked for,
// the breakdown by period.
void PrintStatistics(std::ostream& out, const ReportContext& context, const LabelledRun& run);
// With several paths: each order's result under each path, how far they
// lie apart, and whether the sign changes.
void PrintPathSensitivity(std::ostream& out, const std::vector<LabelledRun>& runs);

// With a point value, every profit also in money (a last column).
void WriteEventsCsv(std::ostream& out, const std::vector<LabelledRun>& runs,
                    const MoneyUnit& money = {});
void WriteJson(std::ostream& out, const ReportContext& context,
               const std::vector<LabelledRun>& runs);
// The statistics as the fields of a JSON object, without the braces; the
// figures in money too when a point value is given.
std::string StatisticsJson(const Statistics& statistics, const MoneyUnit& money);
// The equity curve of each run: one row per closed order, by closing time.
void WriteEquityCsv(std::ostream& out, const ReportContext& context,
                    const std::vector<LabelledRun>& runs);

}  // namespace tarnvex::replay
