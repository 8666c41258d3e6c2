#include "prices.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace py = pybind11;

namespace tarnvex::python {
namespace {

// An array over a buffer the table gives up: the capsule frees it with
// the last view of the array.
template <typename T>
py::array_t<T> Owning(std::unique_ptr<T[]>& buffer, std::vector<py::ssize_t> shape,
                      std::vector<py::ssize_t> strides) {
  T* data = buffer.release();
  const py::capsule owner(data, [](void* p) { delete[] static_cast<T*>(p); });
  return py::array_t<T>(std::move(shape), std::move(strides), data, owner);
}

}  // namespace

void PutSkipped(py::dict& into, const std::optional<replay::SkippedRows>& skipped,
                const replay::OptionSpelling& spell) {
  if (!skipped) {
    return;
  }
  std::vector<std::string> places;
  for (const replay::InputError& error : skipped->first) {
    places.emplace_back(error.Spelled(spell));
  }
  into["skipped_rows"] = skipped->count;
  into["skipped_first"] = places;
}

py::dict TableOf(replay::PriceTable& table, const replay::OptionSpelling& spell) {
  const auto rows = static_cast<py::ssize_t>(table.rows);
  const auto columns = static_cast<py::ssize_t>(table.names.size());
  constexpr auto kDouble = static_cast<py::ssize_t>(sizeof(double));
  py::dict result;
  result["kind"] = table.kind == replay::PriceKind::Bars ? "bars" : "ticks";
  result["names"] = table.names;
  result["time"] = Owning(table.time, {rows}, {py::ssize_t{sizeof(std::int64_t)}});
  // Column after column: pandas takes it as one block, without a copy.
  result["values"] = Owning(table.values, {rows, columns}, {kDouble, kDouble * rows});
  result["newest_first"] = table.newestFirst;
  PutSkipped(result, table.skipped, spell);
  return result;
}

}  // namespace tarnvex::python
