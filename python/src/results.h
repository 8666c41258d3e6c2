// The engine's results as columns of arrays for the package's frames: the
// values the command line writes (times to its millisecond), read from the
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
pybind11::dict BreakdownOf(const replay::ReplayResult& result, replay::Period period);
// Every event of every run in one set of columns, the run's label first.
pybind11::dict EventsOf(const replay::ReplayResult& result);

}  // namespace tarnvex::python
