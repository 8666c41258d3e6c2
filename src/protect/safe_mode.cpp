#include "order/order.h"
#include "tarnvex.h"

namespace {

// Hours become seconds by two multiplications by 60, never one by 3600: the
// two can differ in the last bit, and from about 2^26 seconds on that bit is
// more than Epsilon and decides ages at the limit.
constexpr double HoursToSeconds(double hours) { return hours * 60.0 * 60.0; }

// The first rung of the Fibonacci ladder, in points.
constexpr double kFirstRungPoints = 3.0;

// Whether one of the two exits closes the order, IsSafe aside.
constexpr bool ExitDue(const int32_t* modeFlags, const double* tradeParams,
                       const double* orderSnapshot, int32_t currentTime) {
  using namespace tarnvex;
  // Unrounded and unclamped: a fractional OpenTime gives a fractional age,
  // an OpenTime in the future a negative one.
  const double age = static_cast<double>(currentTime) - orderSnapshot[OpenTime];
  const double profit = orderSnapshot[ProfitPoints];

  // Loss exit: old enough and lost no more than the allowance, a profit
  // included. A refused loss exit still goes on to the stall exit.
  if (IsGreaterOrEqual(age, HoursToSeconds(tradeParams[LossExitHours])) &&
      IsGreaterOrEqual(profit, -tradeParams[LossExitPoints])) {
    return true;
  }

  // Stall exit: old enough, not losing, and not past the higher rung
  // threshold. Each threshold adds the gap as a price difference (gap points
  // times the point size) to a number of points: 3.002, not 23, for a gap of
  // 20 points of 0.0001. The tests are pure, so the cheap ones go first.
  if (modeFlags[UseFibonacci] == 0 || !IsGreaterOrEqual(profit, 0.0) ||
      !IsGreaterOrEqual(age, HoursToSeconds(tradeParams[StallExitHours]))) {
    return false;
  }
  const double gapPrice = tradeParams[StopGapPoints] * tradeParams[PointSize];
  return IsLessOrEqual(profit, gapPrice + kFirstRungPoints) ||
         IsLessOrEqual(profit, gapPrice + tradeParams[StepPoints]);
}

}  // namespace

int32_t TARNVEX_CALL SafeMode(const int32_t* modeFlags, const double* tradeParams,
                              const double* orderSnapshot, int32_t currentTime) {
  // Every test is pure, so their order cannot change the answer. IsSafe
  // comes last: most calls find no exit due, which costs less to see than
  // whether the stop is locked. The hint on the switch only lays the code
  // out: a call with the mode off takes as many instructions either way,
  // and most others one fewer, as the compiler then no longer sets the
  // no-action answer before the first test and again at the stall exit.
  if (modeFlags[UseSafe] == 0) [[unlikely]] {
    return ActionNone;
  }
  if (!ExitDue(modeFlags, tradeParams, orderSnapshot, currentTime) ||
      tarnvex::IsSafe(orderSnapshot) == 1) {
    return ActionNone;
  }
  return ActionClose;
}
