// read_prices: a price file read by the replay's own reader, its columns
// handed to numpy without a copy.
#pragma once

#include <pybind11/pybind11.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/price_table.h>

#include <optional>

namespace tarnvex::python {

// The table's columns as arrays that own its buffers: "time" (int64
// nanoseconds), "values" (rows by columns, float64, column-major), "names",
// "kind", "newest_first", and the rows left out ("skipped_rows",
// "skipped_first", in the words of spell) when bad rows were skipped.
pybind11::dict TableOf(replay::PriceTable& table, const replay::OptionSpelling& spell);

// The rows a reading left out, when it left some: "skipped_rows" and the
// first ones' places as "skipped_first", in the words of spell.
void PutSkipped(pybind11::dict& into, const std::optional<replay::SkippedRows>& skipped,
                const replay::OptionSpelling& spell);

}  // namespace tarnvex::python
