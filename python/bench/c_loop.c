/* The yardstick of the vectorised exports: a C loop calling ManageProfit
 * over the same snapshots, read from a file of doubles (N rows of 9).
 *   c_loop SNAPSHOTS.bin ROWS   prints the best of ten runs, ns per call */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "tarnvex.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SNAPSHOTS.bin ROWS\n", argv[0]);
    return 2;
  }
  const size_t n = (size_t)strtoull(argv[2], NULL, 10);
  double* snapshots = malloc(n * 9 * sizeof(double));
  FILE* file = fopen(argv[1], "rb");
  if (snapshots == NULL || file == NULL || fread(snapshots, sizeof(double), n * 9, file) != n * 9) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  fclose(file);
  const int32_t flags[TarnvexModeFlagsLength] = {0, 1, 0, 0};
  double params[TarnvexTradeParamsLength] = {0};
  params[TarnvexStepPoints] = 20;
  params[TarnvexTrailAfterSteps] = 1;
  params[TarnvexTakeProfitPoints] = 100;
  params[TarnvexPointSize] = 0.0001;
  params[TarnvexStopGapPoints] = 10;
  int32_t* action = malloc(n * sizeof(int32_t));
  double* stop = malloc(n * sizeof(double));
  double* target = malloc(n * sizeof(double));
  double best = 1e30;
  for (int run = 0; run < 10; ++run) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (size_t i = 0; i < n; ++i) {
      ManageProfit(flags, params, snapshots + i * 9, action + i, stop + i, target + i);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double took =
        (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
    best = took < best ? took : best;
  }
  printf("%.3f\n", best / (double)n * 1e9);
  return 0;
}
