// Conformance cases of the six exports, run through function pointers so
// that every host build (a dlopen'ed shared object, a LoadLibrary'ed DLL
// under Wine) checks the same table of answers. No test framework here:
// the runner prints each failing row and counts the failures.
#pragma once

#include <cstdio>

#include "exports.h"

struct ConformanceResult {
  int checks = 0;
  int failures = 0;
};

// Runs every case through `exports`, printing each failure to `out`. Every
// call also checks that the input arrays are unchanged afterwards and that a
// decision export overwrote the whole output triple.
ConformanceResult RunConformance(const tarnvex::support::Exports& exports, std::FILE* out);
