#include "exports.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <new>
#include <string>

#include "tarnvex.h"

namespace py = pybind11;

namespace tarnvex::python {
namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Ints = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;

// The array as contiguous values of the type: a copy where it is not held
// so (a broadcast row, a slice). The kinds are checked before, so what can
// fail is the copy's memory: MemoryError, never a null array.
template <typename Array>
Array Contiguous(const py::array& array) {
  Array result = Array::ensure(array);
  if (!result) {
    throw std::bad_alloc();
  }
  return result;
}

// Writes a shape as Python prints a tuple: (9,) for one dimension, (4, 9) for two, () for a plain
// number.
std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    text += (d == 0 ? "" : ", ") + std::to_string(array.shape(d));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// Lists and other sequences are accepted too, as ensure builds an array from them. On failure it
// returns an empty handle rather than throwing, and the error raised here can name the argument.
py::array AsArray(py::handle value, const char* name) {
  py::array array = py::array::ensure(value);
  if (!array) {
    throw py::type_error(std::string(name) + ": an array of numbers is needed");
  }
  return array;
}

// Numbers of a real kind: floats, whole numbers, booleans.
char KindOf(const py::array& array) { return array.dtype().kind(); }

// The snapshots: (N, 9), or one snapshot of (9,) as N = 1.
Doubles Snapshots(py::handle value) {
  const py::array array = AsArray(value, "snapshots");
  const char kind = KindOf(array);
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error("snapshots: float64 numbers are needed, not " +
                         std::string(py::str(array.dtype())));
  }
  const bool one = array.ndim() == 1 && array.shape(0) == OrderSnapshotLength;
  const bool rows = array.ndim() == 2 && array.shape(1) == OrderSnapshotLength;
  if (!one && !rows) {
    throw py::value_error("snapshots: an array of shape (N, 9) is needed, not " + ShapeText(array));
  }
  return Contiguous<Doubles>(array);
}

// A flat array has already passed as a single snapshot, so its first dimension is 9 numbers and
// not 9 rows.
py::ssize_t RowsOf(const Doubles& snapshots) {
  return snapshots.ndim() == 1 ? 1 : snapshots.shape(0);
}

// An argument of one row for every call, or a row per snapshot.
template <typename Array>
Array PerRow(py::handle value, const char* name, py::ssize_t width, py::ssize_t rows, bool whole) {
  const py::array array = AsArray(value, name);
  const char kind = KindOf(array);
  if (whole ? (kind != 'i' && kind != 'u' && kind != 'b')
            : (kind != 'f' && kind != 'i' && kind != 'u')) {
    throw py::type_error(std::string(name) + ": " + (whole ? "int32" : "float64") +
                         " numbers are needed, not " + std::string(py::str(array.dtype())));
  }
  const bool one = array.ndim() == 1 && array.shape(0) == width;
  const bool each = array.ndim() == 2 && array.shape(0) == rows && array.shape(1) == width;
  if (!one && !each) {
    throw py::value_error(std::string(name) + ": an array of shape (" + std::to_string(width) +
                          ",) or (" + std::to_string(rows) + ", " + std::to_string(width) +
                          ") is needed, not " + ShapeText(array));
  }
  if (whole && kind == 'u') {
    // Read as unsigned: 2^64 - 1 taken as int64 would wrap to -1.
    const py::array wide =
        Contiguous<py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>>(array);
    const auto* data = static_cast<const std::uint64_t*>(wide.data());
    for (py::ssize_t i = 0; i < wide.size(); ++i) {
      if (data[i] > static_cast<std::uint64_t>(INT32_MAX)) {
        throw py::value_error(std::string(name) + ": " + std::to_string(data[i]) +
                              " does not fit 32 bits");
      }
    }
  } else if (whole && kind != 'b') {
    // Switches are 32-bit: a value beyond would be changed on the way in.
    const py::array wide =
        Contiguous<py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>>(array);
    const auto* data = static_cast<const std::int64_t*>(wide.data());
    for (py::ssize_t i = 0; i < wide.size(); ++i) {
      if (data[i] < INT32_MIN || data[i] > INT32_MAX) {
        throw py::value_error(std::string(name) + ": " + std::to_string(data[i]) +
                              " does not fit 32 bits");
      }
    }
  }
  return Contiguous<Array>(array);
}

// Whole seconds for SafeMode's 32-bit clock: one for every call, or one
// per snapshot.
Ints CurrentTimes(py::handle value, py::ssize_t rows) {
  const py::array array = AsArray(value, "current_time");
  const char kind = KindOf(array);
  if (kind != 'f' && kind != 'i' && kind != 'u') {
    throw py::type_error("current_time: whole seconds are needed, not " +
                         std::string(py::str(array.dtype())));
  }
  if (!(array.ndim() == 0 || (array.ndim() == 1 && array.shape(0) == rows))) {
    throw py::value_error("current_time: a number or an array of shape (" + std::to_string(rows) +
                          ",) is needed, not " + ShapeText(array));
  }
  const Doubles seconds = Contiguous<Doubles>(array);
  const double* data = seconds.data();
  for (py::ssize_t i = 0; i < seconds.size(); ++i) {
    if (!(data[i] >= INT32_MIN && data[i] <= INT32_MAX) ||
        data[i] != static_cast<double>(static_cast<std::int64_t>(data[i]))) {
      throw py::value_error("current_time: " + std::string(py::str(py::float_(data[i]))) +
                            " is not a whole number of seconds that fits 32 bits");
    }
  }
  return Contiguous<Ints>(array);
}

// The rows of an argument: the one row for every call (a stride of 0), or
// the i-th; found once, outside the loops.
template <typename T>
struct Rows {
  // Borrowed from a numpy array; a Rows does not keep that array alive.
  const T* data;
  // Counted in elements of T, not in bytes. With a stride of 9, row 2 starts at data + 18; with 0,
  // each index gives data itself.
  py::ssize_t stride;
  const T* operator[](py::ssize_t i) const { return data + i * stride; }
};

// Relies on the shape check done before: one dimension can only mean a single row shared by all
// calls.
template <typename T>
Rows<T> RowsOf(const py::array_t<T, py::array::c_style | py::array::forcecast>& array,
               py::ssize_t width) {
  return {array.data(), array.ndim() == 1 ? 0 : width};
}

// The stride may stay at full width even for a flat array, because N is then 1 and only row 0 is
// read.
Rows<double> SnapshotRows(const Doubles& snapshots) {
  return {snapshots.data(), OrderSnapshotLength};
}

// The answer has one dimension even for a single snapshot given flat: its shape is then (1,).
py::array_t<double> OrderPriceOf(py::handle snapshotsArg) {
  const Doubles snapshots = Snapshots(snapshotsArg);
  const py::ssize_t n = RowsOf(snapshots);
  const Rows<double> rows = SnapshotRows(snapshots);
  py::array_t<double> out(n);
  // The raw pointer is fetched before the GIL is released, as array methods need it.
  double* answers = out.mutable_data();
  {
    // The braces end the release before the return, so the GIL is held again when arrays are
    // handed back or destroyed.
    const py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      answers[i] = OrderPrice(rows[i]);
    }
  }
  return out;
}

// The snapshots are read first because their count decides which shapes of params are accepted.
py::array_t<double> CalcProfitOf(py::handle paramsArg, py::handle snapshotsArg) {
  const Doubles snapshots = Snapshots(snapshotsArg);
  const py::ssize_t n = RowsOf(snapshots);
  const Rows<double> rows = SnapshotRows(snapshots);
  const Rows<double> params =
      RowsOf(PerRow<Doubles>(paramsArg, "params", TradeParamsLength, n, false), TradeParamsLength);
  py::array_t<double> out(n);
  double* answers = out.mutable_data();
  {
    const py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      answers[i] = CalcProfit(params[i], rows[i]);
    }
  }
  return out;
}

// The export's int32 answer is passed on as it is, not turned into a numpy boolean.
py::array_t<std::int32_t> IsSafeOf(py::handle snapshotsArg) {
  const Doubles snapshots = Snapshots(snapshotsArg);
  const py::ssize_t n = RowsOf(snapshots);
  const Rows<double> rows = SnapshotRows(snapshots);
  py::array_t<std::int32_t> out(n);
  std::int32_t* answers = out.mutable_data();
  {
    const py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      answers[i] = IsSafe(rows[i]);
    }
  }
  return out;
}

using Decision = void(TARNVEX_CALL*)(const int32_t*, const double*, const double*, int32_t*,
                                     double*, double*);

// Shared by ManageProfit and StealthMode, which have the same signature; decide is the one to
// call.
py::tuple DecisionOf(Decision decide, py::handle flagsArg, py::handle paramsArg,
                     py::handle snapshotsArg) {
  const Doubles snapshots = Snapshots(snapshotsArg);
  const py::ssize_t n = RowsOf(snapshots);
  const Rows<double> rows = SnapshotRows(snapshots);
  // The converted arrays are held while the rows point into them.
  const Ints flagsArray = PerRow<Ints>(flagsArg, "flags", ModeFlagsLength, n, true);
  const Doubles paramsArray = PerRow<Doubles>(paramsArg, "params", TradeParamsLength, n, false);
  const Rows<std::int32_t> flags = RowsOf(flagsArray, ModeFlagsLength);
  const Rows<double> params = RowsOf(paramsArray, TradeParamsLength);
  // These arrays are not zeroed when made, so decide has to write its slot in all three for each
  // snapshot.
  py::array_t<std::int32_t> actions(n);
  py::array_t<double> stops(n);
  py::array_t<double> targets(n);
  std::int32_t* action = actions.mutable_data();
  double* stop = stops.mutable_data();
  double* target = targets.mutable_data();
  {
    const py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      decide(flags[i], params[i], rows[i], action + i, stop + i, target + i);
    }
  }
  return py::make_tuple(actions, stops, targets);
}

py::array_t<std::int32_t> SafeModeOf(py::handle flagsArg, py::handle paramsArg,
                                     py::handle snapshotsArg, py::handle timeArg) {
  const Doubles snapshots = Snapshots(snapshotsArg);
  const py::ssize_t n = RowsOf(snapshots);
  const Rows<double> rows = SnapshotRows(snapshots);
  const Ints flagsArray = PerRow<Ints>(flagsArg, "flags", ModeFlagsLength, n, true);
  const Doubles paramsArray = PerRow<Doubles>(paramsArg, "params", TradeParamsLength, n, false);
  const Ints timesArray = CurrentTimes(timeArg, n);
  const Rows<std::int32_t> flags = RowsOf(flagsArray, ModeFlagsLength);
  const Rows<double> params = RowsOf(paramsArray, TradeParamsLength);
  // Built by hand because RowsOf would misread the times: it takes one dimension as a single
  // shared row, while here one dimension means a time per snapshot (stride 1) and no dimension
  // means a shared time (stride 0).
  const Rows<std::int32_t> times = {timesArray.data(), timesArray.ndim() == 0 ? 0 : 1};
  py::array_t<std::int32_t> out(n);
  std::int32_t* answers = out.mutable_data();
  {
    const py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      answers[i] = SafeMode(flags[i], params[i], rows[i], *times[i]);
    }
  }
  return out;
}

}  // namespace

// The wrappers take plain handles, so pybind11 converts nothing beforehand and wrong input reaches
// the checks above, whose messages name the argument.
void AddExports(py::module_& module) {
  module.def("order_price", &OrderPriceOf, py::arg("snapshots"),
             "OrderPrice of each snapshot: the exit price, Bid for a buy and Ask for a sell.");
  module.def("calc_profit", &CalcProfitOf, py::arg("params"), py::arg("snapshots"),
             "CalcProfit of each snapshot: its profit in points.");
  module.def("is_safe", &IsSafeOf, py::arg("snapshots"),
             "IsSafe of each snapshot: 1 when the stop loss locks in a profit, else 0.");
  // The lambda fixes which export DecisionOf calls, leaving only the three array arguments visible
  // to Python.
  module.def(
      "manage_profit",
      [](py::handle flags, py::handle params, py::handle snapshots) {
        return DecisionOf(&ManageProfit, flags, params, snapshots);
      },
      py::arg("flags"), py::arg("params"), py::arg("snapshots"),
      "ManageProfit of each snapshot: (action, new_stop_loss, new_take_profit).");
  module.def(
      "stealth_mode",
      [](py::handle flags, py::handle params, py::handle snapshots) {
        return DecisionOf(&StealthMode, flags, params, snapshots);
      },
      py::arg("flags"), py::arg("params"), py::arg("snapshots"),
      "StealthMode of each snapshot: (action, new_stop_loss, new_take_profit).");
  module.def("safe_mode", &SafeModeOf, py::arg("flags"), py::arg("params"), py::arg("snapshots"),
             py::arg("current_time"), "SafeMode of each snapshot at current_time: the action.");
}

}  // namespace tarnvex::python
