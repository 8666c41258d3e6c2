// The figures of a summary as the report shows them.
#pragma once

#include <tarnvex/replay/results.h>

#include <vector>

namespace tarnvex::replay {

// One figure of a summary as the report shows it. format tells the page how
// to write the value: "count", "points", "duration" (seconds), "ratio",
// "size" or "percent" (a fraction: 0.5 is 50%); a value that is not finite
// is shown as none.
struct ReportFigure {
  const char* key;
  const char* label;
  const char* format;
  const char* figure;  // its name in the table of figures (figures.h)
  double value;
};

// Every figure of a summary and its statistics, in the order the report
// shows them, each read through the table of figures. The report takes a
// run's figures only from here, for runs, paths, sweep rows and folds
// alike. Figures a Statistics leaves unset are none.
std::vector<ReportFigure> SummaryFigures(const Summary& summary, const Statistics& statistics = {});

}  // namespace tarnvex::replay
