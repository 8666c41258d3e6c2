// The figures of a run, listed once: each one's name, its unit and how it
// is read from a run's summary and statistics. The JSON, the sweep's CSV,
// the parts of a sweep and the Python package all take their figures from
// this table, so a figure is called the same in every one of them.
#pragma once

#include <tarnvex/replay/results.h>

#include <optional>
#include <span>
#include <string_view>

namespace tarnvex::replay {

enum class FigureUnit {
  Count,     // a whole number of orders, wins, modifications, ...
  Points,    // profit in points
  Ratio,     // a ratio without unit; infinite when nothing is divided by
  Fraction,  // a share from 0 to 1
  Seconds,   // a duration
  Time,      // an instant, seconds since 1970 UTC
  Money,     // points times the point value; only with a point value
};
// "count", "points", "ratio", "fraction", "seconds", "time", "money".
const char* FigureUnitName(FigureUnit unit);

// The object of the JSON that holds a figure: a run's summary (the orders
// and their totals) or its statistics (the figures of the closed orders).
enum class FigureGroup { Summary, Statistics };

// The outputs that show a figure. A part holds every figure not in money
// (the money follows from the point value it holds).
enum FigureShown : unsigned {
  kShownInJson = 1U << 0,      // the JSON of a replay, and every JSON's statistics
  kShownInSweepCsv = 1U << 1,  // the columns of a sweep's CSV after its totals
};

struct Figure {
  std::string_view name;  // as the JSON, the CSV and Python name it
  FigureUnit unit;
  FigureGroup group;
  unsigned shown;  // FigureShown bits
  // Unset where the results have none (an average of no orders). A figure
  // in money reads its points: see FigureValue.
  std::optional<double> (*read)(const Summary& summary, const Statistics& statistics);
};

// Every figure, the summary's first, then the statistics' (those in money
// last), each group in the order the JSON lists it.
std::span<const Figure> Figures();
// The figure of that name; nullptr for none.
const Figure* FindFigure(std::string_view name);
// The totals a sweep's row leads with, in its CSV and its JSON, before the
// statistics of kShownInSweepCsv (the sweep's own order, kept so that its
// first columns stay where they were).
std::span<const Figure* const> SweepTotals();
// The figure as the outputs show it: a figure in money is its points times
// the point value, and unset without one.
std::optional<double> FigureValue(const Figure& figure, const Summary& summary,
                                  const Statistics& statistics, const MoneyUnit& money);

}  // namespace tarnvex::replay
