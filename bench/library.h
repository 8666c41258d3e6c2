// Loads a library with the six exports by name, as a host does, and hands
// back the exports as function pointers resolved by their plain names.
#pragma once

#include <cstdint>
#include <string>

#include "tarnvex.h"

namespace tarnvex::bench {

using OrderPriceFn = double(TARNVEX_CALL*)(const double*);
using CalcProfitFn = double(TARNVEX_CALL*)(const double*, const double*);
using IsSafeFn = int32_t(TARNVEX_CALL*)(const double*);
using DecisionFn = void(TARNVEX_CALL*)(const int32_t*, const double*, const double*, int32_t*,
                                       double*, double*);
using SafeModeFn = int32_t(TARNVEX_CALL*)(const int32_t*, const double*, const double*, int32_t);

struct Exports {
  OrderPriceFn orderPrice = nullptr;
  CalcProfitFn calcProfit = nullptr;
  IsSafeFn isSafe = nullptr;
  DecisionFn manageProfit = nullptr;
  DecisionFn stealthMode = nullptr;
  SafeModeFn safeMode = nullptr;
};

// dlopen's `name` (a plain file name is searched like any library, a path is
// taken as it is) and resolves the six exports. On failure returns false
// and says why in `error`.
bool LoadExports(const std::string& name, Exports* exports, std::string* error);

}  // namespace tarnvex::bench
