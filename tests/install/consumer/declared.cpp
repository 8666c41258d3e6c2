// Declares the exports itself, as a host without the header does: C
// linkage, and on 32-bit Windows __stdcall, so the import library must
// carry the decorated symbols (_OrderPrice@4) for this to link.
#include <cstdint>
#include <cstdio>

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_CALL __stdcall
#else
#define HOST_CALL
#endif

extern "C" {
double HOST_CALL OrderPrice(const double*);
double HOST_CALL CalcProfit(const double*, const double*);
std::int32_t HOST_CALL IsSafe(const double*);
void HOST_CALL ManageProfit(const std::int32_t*, const double*, const double*, std::int32_t*,
                            double*, double*);
void HOST_CALL StealthMode(const std::int32_t*, const double*, const double*, std::int32_t*,
                           double*, double*);
std::int32_t HOST_CALL SafeMode(const std::int32_t*, const double*, const double*, std::int32_t);
}

int main() {
  const std::int32_t flags[4] = {1, 0, 1, 1};
  const double params[11] = {10, 1, 40, 50, 30, 2, 4, 10, 0, 0.01, 5};
  // A sell 20 points in profit: Ask 99.80 against an open price of 100.
  const double order[9] = {0, 1, 99.78, 99.80, 100.0, 0, 0, 99.95, 20};
  std::int32_t action = 0;
  double stop = 0;
  double target = 0;
  ManageProfit(flags, params, order, &action, &stop, &target);
  StealthMode(flags, params, order, &action, &stop, &target);
  const bool ok = OrderPrice(order) == 99.80 && CalcProfit(params, order) > 19.99 &&
                  CalcProfit(params, order) < 20.01 && IsSafe(order) == 1 && action == -19740204 &&
                  SafeMode(flags, params, order, 0) == -19740204;
  std::printf("declared exports through pkg-config: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
