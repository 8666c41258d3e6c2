#include "columns.h"

#include <cmath>
#include <unordered_map>
#include <utility>

namespace py = pybind11;

namespace tarnvex::python {
namespace {

// An array over the vector's storage, which it keeps until numpy frees it.
template <typename T>
py::array Adopt(std::vector<T>&& values, const py::dtype& type) {
  auto* owned = new std::vector<T>(std::move(values));
  const py::capsule free(owned, [](void* kept) { delete static_cast<std::vector<T>*>(kept); });
  return {type, {owned->size()}, {sizeof(T)}, owned->data(), free};
}

}  // namespace

std::int64_t TimeOf(const std::optional<double>& seconds) {
  // numpy's nanoseconds reach the years 1677 to 2262, beyond the engine's
  // clock; a time outside them is unset rather than wrapped.
  constexpr double kLimit = 9.2e9;  // seconds
  if (!seconds || !(std::fabs(*seconds) < kLimit)) {
    return kNoTime;
  }
  // A double of seconds near now is one of times 2^-22 s (about 240 ns)
  // apart: the nearest microsecond is the time it was made from, where the
  // nanoseconds would show the double's error. The fraction is split off
  // exactly first, so the product rounds a number below 10^6 only.
  const double whole = std::floor(*seconds);
  const auto micros = static_cast<std::int64_t>(std::llround((*seconds - whole) * 1e6));
  return (static_cast<std::int64_t>(whole) * 1000000 + micros) * 1000;
}

Columns::Column& Columns::Add(std::string name, Kind kind) {
  return columns_.emplace_back(Column{std::move(name), kind, {}, {}, {}, {}});
}

std::vector<double>& Columns::Floats(std::string name) {
  return Add(std::move(name), Kind::Floats).floats;
}

std::vector<std::int64_t>& Columns::Counts(std::string name) {
  return Add(std::move(name), Kind::Counts).numbers;
}

std::vector<std::uint8_t>& Columns::Flags(std::string name) {
  return Add(std::move(name), Kind::Flags).flags;
}

std::vector<std::int64_t>& Columns::Times(std::string name) {
  return Add(std::move(name), Kind::Times).numbers;
}

std::vector<const char*>& Columns::Texts(std::string name) {
  return Add(std::move(name), Kind::Texts).texts;
}

py::dict Columns::Take() {
  py::dict taken;
  for (Column& column : columns_) {
    const py::str name(column.name);
    switch (column.kind) {
      case Kind::Floats:
        taken[name] = Adopt(std::move(column.floats), py::dtype::of<double>());
        break;
      case Kind::Counts:
        taken[name] = Adopt(std::move(column.numbers), py::dtype::of<std::int64_t>());
        break;
      case Kind::Flags:
        taken[name] = Adopt(std::move(column.flags), py::dtype("?"));
        break;
      case Kind::Times:
        taken[name] = Adopt(std::move(column.numbers), py::dtype("M8[ns]"));
        break;
      case Kind::Texts: {
        // One str per distinct text, shared by its rows.
        std::unordered_map<const char*, py::object> made;
        py::array cells(py::dtype("O"),
                        std::vector<py::ssize_t>{static_cast<py::ssize_t>(column.texts.size())});
        auto** slot = static_cast<PyObject**>(cells.mutable_data());
        for (std::size_t i = 0; i < column.texts.size(); ++i) {
          const char* text = column.texts[i];
          auto found = made.find(text);
          if (found == made.end()) {
            found = made.emplace(text, text == nullptr ? py::object(py::none())
                                                       : py::object(py::str(text)))
                        .first;
          }
          PyObject* previous = slot[i];
          slot[i] = found->second.inc_ref().ptr();
          Py_XDECREF(previous);
        }
        taken[name] = cells;
        break;
      }
    }
  }
  columns_.clear();
  return taken;
}

}  // namespace tarnvex::python
