// The library's six exports over whole arrays: each row of the snapshots
// is one call of the export of the shared library, as a host makes it.
#pragma once

#include <pybind11/pybind11.h>

namespace tarnvex::python {

// Adds order_price, calc_profit, is_safe, manage_profit, stealth_mode and
// safe_mode to the module.
void AddExports(pybind11::module_& module);

}  // namespace tarnvex::python
