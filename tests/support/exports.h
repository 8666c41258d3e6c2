// The library as a host meets it, for every test and benchmark program: the
// shared library loaded by its name (dlopen, or LoadLibrary on Windows) and
// the six exports found by their plain names and held as typed pointers.
#pragma once

#include <string>

#include "tarnvex.h"

namespace tarnvex::support {

using OrderPriceFn = double(TARNVEX_CALL*)(const double*);
using CalcProfitFn = double(TARNVEX_CALL*)(const double*, const double*);
using IsSafeFn = int32_t(TARNVEX_CALL*)(const double*);
using DecisionFn = void(TARNVEX_CALL*)(const int32_t*, const double*, const double*, int32_t*,
                                       double*, double*);
using SafeModeFn = int32_t(TARNVEX_CALL*)(const int32_t*, const double*, const double*, int32_t);

struct Exports {
  OrderPriceFn OrderPrice = nullptr;
  CalcProfitFn CalcProfit = nullptr;
  IsSafeFn IsSafe = nullptr;
  DecisionFn ManageProfit = nullptr;
  DecisionFn StealthMode = nullptr;
  SafeModeFn SafeMode = nullptr;
};

// The names of the six exports, in the order of the members above.
inline constexpr const char* kExportNames[] = {"OrderPrice",   "CalcProfit",  "IsSafe",
                                               "ManageProfit", "StealthMode", "SafeMode"};

// The name a host loads the library by: libTarnvex.so, or Tarnvex.dll.
const char* LibraryName();

// Loads a library by `name` (a plain file name is searched for as the
// platform searches for any library; a path is taken as it is). Null on
// failure, with the reason in `error`.
void* OpenLibrary(const std::string& name, std::string* error);
void CloseLibrary(void* library);

// The address of an export of a loaded library, or null.
void* FindExport(void* library, const char* name);

// Resolves the six exports of a loaded library. False, naming the first
// missing export in `error`, when one is not there.
bool ResolveExports(void* library, Exports* exports, std::string* error);

// Both steps at once; the library stays loaded for the life of the process.
bool LoadExports(const std::string& name, Exports* exports, std::string* error);

}  // namespace tarnvex::support
