// Conformance cases of the six exports, run through function pointers so
// that every host build (a dlopen'ed shared object, a LoadLibrary'ed DLL
// under Wine) checks the same table of answers. No test framework here:
// the runner prints each failing row and counts the failures.
#pragma once

#include <cstdio>

#include "tarnvex.h"

struct TarnvexExports {
  double(TARNVEX_CALL* OrderPrice)(const double*);
  double(TARNVEX_CALL* CalcProfit)(const double*, const double*);
  int32_t(TARNVEX_CALL* IsSafe)(const double*);
  void(TARNVEX_CALL* ManageProfit)(const int32_t*, const double*, const double*, int32_t*, double*,
                                   double*);
  void(TARNVEX_CALL* StealthMode)(const int32_t*, const double*, const double*, int32_t*, double*,
                                  double*);
  int32_t(TARNVEX_CALL* SafeMode)(const int32_t*, const double*, const double*, int32_t);
};

struct ConformanceResult {
  int checks = 0;
  int failures = 0;
};

// Runs every case through `exports`, printing each failure to `out`. Every
// call also checks that the input arrays are unchanged afterwards and that a
// decision export overwrote the whole output triple.
ConformanceResult RunConformance(const TarnvexExports& exports, std::FILE* out);
