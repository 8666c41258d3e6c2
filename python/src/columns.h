// The columns of a frame, filled without the GIL and handed to numpy
// without a copy: each array takes over its vector.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarnvex::python {

// numpy's NaT: a time that is not set.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// A time of the engine (seconds) to the microsecond, in numpy's
// nanoseconds; NaT when unset or beyond them.
std::int64_t TimeOf(const std::optional<double>& seconds);

class Columns {
 public:
  std::vector<double>& Floats(std::string name);
  std::vector<std::int64_t>& Counts(std::string name);
  std::vector<std::uint8_t>& Flags(std::string name);  // a bool column
  // Nanoseconds since 1970 (kNoTime for none), a datetime64[ns] column.
  std::vector<std::int64_t>& Times(std::string name);
  // Texts that outlive the columns (names of the engine, a run's label);
  // nullptr for None.
  std::vector<const char*>& Texts(std::string name);
  // The columns in the order made, as a dict of arrays; needs the GIL.
  pybind11::dict Take();

 private:
  enum class Kind { Floats, Counts, Flags, Times, Texts };
  struct Column {
    std::string name;
    Kind kind;
    std::vector<double> floats;
    std::vector<std::int64_t> numbers;
    std::vector<std::uint8_t> flags;
    std::vector<const char*> texts;
  };
  Column& Add(std::string name, Kind kind);
  std::deque<Column> columns_;  // a deque: references stay valid as columns are added
};

}  // namespace tarnvex::python
