// The engine's results as columns of arrays for the package's frames: the
// values the command line writes (times to the microsecond), read from the
// result itself rather than from its text.
#pragma once

#include <pybind11/pybind11.h>
#include <tarnvex/replay/results.h>

namespace tarnvex::python {

// Each takes the result's arrays without the GIL and gives, per run (by its
// label), a dict of columns.
pybind11::dict OrdersOf(const replay::ReplayResult& result);
pybind11::dict ReasonsOf(const replay::ReplayResult& result);
pybind11::dict EquityOf(const replay::ReplayResult& result);
pybind11::dict MarkedEquityOf(const replay::ReplayResult& result);
pybind11::dict BreakdownOf(const replay::ReplayResult& result, replay::Period period);
// Every event of every run in one set of columns, the run's label first.
pybind11::dict EventsOf(const replay::ReplayResult& result);
// The figures of each run by the table of figures, as the JSON names and
// lists them: counts as int, times as nanoseconds, unset as None.
pybind11::dict StatsOf(const replay::ReplayResult& result);

// The sweep's ranked table, its columns those of its CSV.
pybind11::dict SweepColumnsOf(const replay::SweepTable& table);
// What the sweep's JSON says besides its rows.
pybind11::dict SweepHeaderOf(const replay::SweepTable& table);
// Every row's figures as a Result's .stats has them (the times left out,
// counts as doubles, none NaN): (names, {path: rows x figures float64}),
// made without the GIL, for a score of the caller's.
pybind11::tuple SweepStatsOf(const replay::SweepTable& table);

// A walk-forward's folds (a column "chosen" says which folds chose a
// combination: the others have no figures), its stitched figures as the
// JSON lists them, and its stitched equity.
pybind11::dict FoldsOf(const replay::WalkForwardResult& result);
pybind11::dict StitchedOf(const replay::WalkForwardResult& result);
pybind11::dict StitchedEquityOf(const replay::WalkForwardResult& result);

// The table of figures: (name, unit, group, shown in the sweep's table).
pybind11::tuple FigureTable();

}  // namespace tarnvex::python
