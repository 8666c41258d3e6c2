// A request of the engine from the arguments the Python layer gathered (a
// dict of the prices, the options by id as text, the settings and the
// orders as arrays), built by the library's RequestBuilder, which checks
// them as it checks the command line's.
#pragma once

#include <pybind11/pybind11.h>
#include <tarnvex/replay/request.h>

#include <vector>

namespace tarnvex::python {

// The arrays a request reads in place: kept alive while it runs.
struct HeldRequest {
  replay::Request request;
  std::vector<pybind11::object> held;
};

// Throws replay::UsageError for arguments that do not hold, InputError for
// a settings or orders file the engine cannot read.
HeldRequest RequestOf(const pybind11::dict& given);

}  // namespace tarnvex::python
