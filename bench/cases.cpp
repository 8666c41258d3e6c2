/*
 * Generates seeded trade inputs that steer each exported function down a chosen decision path, and
 * checks that a loaded library answers them as expected. NewOrder draws a plausible order, the
 * path builders override the values their decision depends on, and the kPaths table ties each
 * builder to an export and an expected answer. BuildPathMixes keeps one set of cases per table
 * entry, while BuildMixed blends the entries of one export and shuffles them. Random draws come
 * from an Rng passed by reference, so adding, dropping or reordering a draw changes the values
 * drawn after it.
 */
#include "cases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tarnvex::bench {

// These strings become part of the benchmark names, and callcount compares its EXPORT argument
// with them, so a changed string changes both interfaces.
const char* ExportName(Export exportId) {
  switch (exportId) {
    case Export::OrderPrice:
      return "OrderPrice";
    case Export::CalcProfit:
      return "CalcProfit";
    case Export::IsSafe:
      return "IsSafe";
    case Export::ManageProfit:
      return "ManageProfit";
    case Export::StealthMode:
      return "StealthMode";
    case Export::SafeMode:
      return "SafeMode";
  }
  return "?";
}

// A SplitMix64 step: the state moves on by a fixed odd constant and the mixing works on a copy, so
// a seed of 0 works like any other and equal seeds repeat the same sequence.
uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Rng::Uniform(double low, double high) {
  // The top 53 bits fill a double's mantissa exactly, so unit lies in [0, 1). A unit of 0.5
  // between -4 and 4 gives 0.
  const double unit = static_cast<double>(Next() >> 11) * 0x1.0p-53;
  return low + (high - low) * unit;
}

// Both ends are included: Int(0, 3) has a span of 4 and yields 0 to 3. The subtraction is done in
// 64 bits so that a wide range can't overflow. low must not exceed high; a high just one below low
// would make the span 0 and the modulo a division by zero.
int32_t Rng::Int(int32_t low, int32_t high) {
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
  return static_cast<int32_t>(low + static_cast<int64_t>(Next() % span));
}

// A Fisher-Yates shuffle from the back: slot i - 1 swaps with one of the first i slots, itself
// included. An empty or one-element vector draws nothing from rng.
void Shuffle(std::vector<Case>* cases, Rng* rng) {
  for (std::size_t i = cases->size(); i > 1; --i) {
    const std::size_t j = rng->Next() % i;
    std::swap((*cases)[i - 1], (*cases)[j]);
  }
}

namespace {

// Marks a path whose answer isn't checked. It must stay different from every value Outcome can be
// expected to give, because CheckPathMixes skips a mix on equality.
constexpr int32_t kAnyOutcome = 0x7fffffff;

// Must stay ascending. The last entry, 987, only bounds the interval above 610; FibonacciOnRung
// doesn't pick it as a rung.
constexpr std::array<double, 13> kRungs = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};

// One order with every slot filled with a plausible value; the paths below
// then set what their decision depends on.
struct Order {
  Case c{};
  // buy, dir, point and open repeat what the slots of c hold, and At and SetProfit read these
  // copies, not the slots. Code that changes the order type has to set buy, dir and the slot
  // together, then call SetProfit if the prices matter.
  bool buy = true;
  double dir = 1.0;
  double point = 0.0001;
  double open = 1.0;

  // The price `points` from the open price on the profit side.
  [[nodiscard]] double At(double points) const { return open + dir * points * point; }

  // Moves the market so that the order makes `points`, and reports it.
  void SetProfit(double points) {
    // The exit price carries the profit: Bid for a buy, Ask for a sell, with the other side 2
    // points away. At open 1.0, point 0.0001 and 50 points, a buy gets Bid 1.0050 and Ask 1.0052,
    // a sell Ask 0.9950 and Bid 0.9948. Stops and targets already set don't move.
    const double price = At(points);
    c.snapshot[Bid] = buy ? price : price - 2.0 * point;
    c.snapshot[Ask] = buy ? price + 2.0 * point : price;
    c.snapshot[ProfitPoints] = points;
  }
  double& Param(int slot) { return c.params[slot]; }
  double& Slot(int slot) { return c.snapshot[slot]; }
};

// Any non-zero value should count as on, so -1 and 7 appear too, each in about a quarter of the
// draws, and 1 in the rest.
int32_t OnValue(Rng& rng) {
  constexpr std::array<int32_t, 4> kOn = {1, 1, -1, 7};
  return kOn[rng.Next() % kOn.size()];
}

// The common base of the builders. StopLoss and TakeProfit are not drawn here, so a path that
// depends on them has to set them itself.
Order NewOrder(Rng& rng) {
  constexpr std::array<double, 5> kPoints = {0.0001, 0.001, 0.01, 0.25, 1.0};
  Order o;
  o.buy = rng.Coin();
  o.dir = o.buy ? 1.0 : -1.0;
  o.point = kPoints[rng.Next() % kPoints.size()];
  o.open = rng.Uniform(1.0, 2000.0);
  for (int32_t& flag : o.c.flags) {
    flag = rng.Coin() ? OnValue(rng) : 0;
  }
  o.Param(StepPoints) = rng.Uniform(5.0, 40.0);
  o.Param(TrailAfterSteps) = rng.Int(0, 3);
  o.Param(MaxLossPoints) = rng.Uniform(10.0, 60.0);
  o.Param(TakeProfitPoints) = rng.Uniform(20.0, 200.0);
  o.Param(StopLossPoints) = rng.Uniform(10.0, 100.0);
  o.Param(StallExitHours) = rng.Uniform(1.0, 6.0);
  // At least an hour above StallExitHours, which leaves SafeBetweenLimits a window to place an age
  // in.
  o.Param(LossExitHours) = o.Param(StallExitHours) + rng.Uniform(1.0, 6.0);
  o.Param(LossExitPoints) = rng.Uniform(5.0, 40.0);
  o.Param(PointSize) = o.point;
  o.Param(StopGapPoints) = rng.Uniform(0.0, 15.0);
  o.Slot(OrderType) = o.buy ? 0.0 : 1.0;
  o.Slot(OpenPrice) = o.open;
  o.Slot(OpenTime) = rng.Int(1600000000, 1700000000);
  // The order starts with an age of 0; the SafeMode builders move currentTime afterwards.
  o.c.currentTime = static_cast<int32_t>(o.Slot(OpenTime));
  o.SetProfit(rng.Uniform(-100.0, 100.0));
  return o;
}

// ---- OrderPrice, CalcProfit, IsSafe

Case QueryOrder(Rng& rng, bool buy) {
  // NewOrder has picked a random side, so the side is overwritten here and the prices are then
  // rebuilt for it.
  Order o = NewOrder(rng);
  o.buy = buy;
  o.dir = buy ? 1.0 : -1.0;
  o.Slot(OrderType) = buy ? 0.0 : 1.0;
  o.SetProfit(rng.Uniform(-100.0, 100.0));
  return o.c;
}
Case QueryBuy(Rng& rng) { return QueryOrder(rng, true); }
Case QuerySell(Rng& rng) { return QueryOrder(rng, false); }

Case SafeNoStop(Rng& rng) {
  Order o = NewOrder(rng);
  // Stays inside the tolerance on both sides of zero, so the stop counts as absent without being
  // exactly 0.
  o.Slot(StopLoss) = rng.Uniform(-0.9, 0.9) * Epsilon;
  return o.c;
}
// A stop `points` from the open price on the profit side, negative for the
// losing side, on an order of the given type.
Case SafeStop(Rng& rng, double type, double low, double high) {
  Order o = NewOrder(rng);
  // Types other than 0 take the sell direction, which is harmless for SafeOtherType because its
  // range of -50 to 50 is symmetric.
  o.buy = type == 0.0;
  o.dir = o.buy ? 1.0 : -1.0;
  o.Slot(OrderType) = type;
  o.Slot(StopLoss) = o.At(rng.Uniform(low, high));
  return o.c;
}
Case SafeBuyLocked(Rng& rng) { return SafeStop(rng, 0.0, 0.5, 50.0); }
Case SafeBuyOpen(Rng& rng) { return SafeStop(rng, 0.0, -50.0, 0.0); }
Case SafeSellLocked(Rng& rng) { return SafeStop(rng, 1.0, 0.5, 50.0); }
Case SafeSellOpen(Rng& rng) { return SafeStop(rng, 1.0, -50.0, 0.0); }
Case SafeOtherType(Rng& rng) { return SafeStop(rng, rng.Coin() ? 2.0 : -1.0, -50.0, 50.0); }

// ---- ManageProfit, step ladder

// A step-ladder order with k whole steps and r points more, the step stop
// improving on a stop of `stopPoints` (0: none).
struct StepOrder {
  Order o;
  int32_t k;
  double r;
};

// `clear`: the step stop lies beyond the stop gap from the price; else it
// lies within it, and the gap is at least a point so that it can.
StepOrder NewStepOrder(Rng& rng, bool clear) {
  // At least 2 steps, and a step larger than the gap, put the profit above the entry threshold of
  // gap plus one step for every draw.
  StepOrder s{NewOrder(rng), rng.Int(2, 40), 0.0};
  Order& o = s.o;
  o.c.flags[UseFibonacci] = 0;
  const double gap = clear ? rng.Uniform(0.0, 12.0) : rng.Uniform(1.0, 12.0);
  const double step = gap + rng.Uniform(2.0, 30.0);
  o.Param(StopGapPoints) = gap;
  o.Param(StepPoints) = step;
  // r is how far the price stands beyond the step stop. With gap 5, step 20 and k 3 the step stop
  // is at 60: r = 8 gives a profit of 68 and leaves the stop clear of the gap, r = 2 gives 62 and
  // puts it inside. The margins of 0.1 and 0.2 keep rounding from tipping a case over.
  s.r = clear ? rng.Uniform(gap + 0.2, step - 0.1) : rng.Uniform(0.0, gap - 0.1);
  o.SetProfit(s.k * step + s.r);
  // A present stop is at least 1.2 points worse than the step stop, more than the one point of
  // improvement a move needs.
  o.Slot(StopLoss) = rng.Coin() ? 0.0 : o.At(s.k * step - rng.Uniform(1.2, 30.0));
  o.Slot(TakeProfit) = rng.Coin() ? 0.0 : o.At(s.k * step + rng.Uniform(10.0, 100.0));
  return s;
}

Case StepEntryFails(Rng& rng) {
  Order o = NewOrder(rng);
  o.c.flags[UseFibonacci] = 0;
  o.SetProfit(rng.Uniform(-50.0, o.Param(StopGapPoints) + o.Param(StepPoints) - 0.1));
  return o.c;
}
Case StepStopRefused(Rng& rng) {
  StepOrder s = NewStepOrder(rng, rng.Coin());
  // From 0.9 points short of the step stop to 5 points past it, so the gain is below one point or
  // negative. The refusal holds whether or not the stop is clear of the gap, hence the coin.
  s.o.Slot(StopLoss) = s.o.At(s.k * s.o.Param(StepPoints) + rng.Uniform(-0.9, 5.0));
  return s.o.c;
}
Case StepFirstTarget(Rng& rng) {
  StepOrder s = NewStepOrder(rng, true);
  s.o.Slot(TakeProfit) = 0.0;
  return s.o.c;
}
Case StepExtendTarget(Rng& rng) {
  StepOrder s = NewStepOrder(rng, true);
  s.o.Slot(TakeProfit) = s.o.At(s.k * s.o.Param(StepPoints) + rng.Uniform(10.0, 100.0));
  return s.o.c;
}
Case StepTrailingOff(Rng& rng) {
  StepOrder s = NewStepOrder(rng, false);
  s.o.c.flags[UseTrailing] = 0;
  return s.o.c;
}
Case StepTrailTooEarly(Rng& rng) {
  StepOrder s = NewStepOrder(rng, false);
  s.o.c.flags[UseTrailing] = OnValue(rng);
  // Equality still counts as too early: trailing needs k greater than TrailAfterSteps, which is
  // why the two builders below draw at most k - 1.
  s.o.Param(TrailAfterSteps) = s.k + rng.Int(0, 3);
  return s.o.c;
}
// The trailing stop sits gap + 0.5 points behind the price, below the step
// stop; a stop between the two lets the step stop pass and refuses it.
Case StepTrailRefused(Rng& rng) {
  StepOrder s = NewStepOrder(rng, false);
  Order& o = s.o;
  o.c.flags[UseTrailing] = OnValue(rng);
  o.Param(TrailAfterSteps) = rng.Int(0, s.k - 1);
  const double stepStop = s.k * o.Param(StepPoints);
  const double trail = stepStop + s.r - o.Param(StopGapPoints) - 0.5;
  // With step 20, k 3, gap 5 and r 2, the step stop is 60 and the trail 56.5, so the stop falls
  // between 55.6 and 58.9. The step stop then gains at least 1.1 points but the trail at most 0.9.
  // The range can't be empty, since r stays below the gap and the trail at least 0.6 under the
  // step stop.
  o.Slot(StopLoss) = o.At(rng.Uniform(trail - 0.9, stepStop - 1.1));
  return o.c;
}
Case StepTrailModify(Rng& rng) {
  StepOrder s = NewStepOrder(rng, false);
  Order& o = s.o;
  o.c.flags[UseTrailing] = OnValue(rng);
  o.Param(TrailAfterSteps) = rng.Int(0, s.k - 1);
  const double trail = s.k * o.Param(StepPoints) + s.r - o.Param(StopGapPoints) - 0.5;
  // The trail lies below the step stop, so a stop that the trail improves on by 1.1 points passes
  // the earlier step-stop test as well.
  o.Slot(StopLoss) = rng.Coin() ? 0.0 : o.At(trail - rng.Uniform(1.1, 20.0));
  return o.c;
}

// ---- ManageProfit, Fibonacci ladder

Order NewFibonacciOrder(Rng& rng, double lockable) {
  // lockable is the profit left once the stop gap is taken off, and it selects the rung: 9 with a
  // gap of 4 makes a profit of 13 but lands on rung 8.
  Order o = NewOrder(rng);
  o.c.flags[UseFibonacci] = OnValue(rng);
  o.SetProfit(lockable + o.Param(StopGapPoints));
  return o;
}
Case FibEntryFails(Rng& rng) { return NewFibonacciOrder(rng, rng.Uniform(-20.0, 2.9)).c; }
Case FibBeyondLadder(Rng& rng) { return NewFibonacciOrder(rng, rng.Uniform(987.1, 5000.0)).c; }
// A lockable profit between two rungs, any rung of the ladder equally.
Order FibonacciOnRung(Rng& rng, double* rung) {
  // The last index is left out because the upper bound below reads kRungs[i + 1].
  const std::size_t i = rng.Next() % (kRungs.size() - 1);
  *rung = kRungs[i];
  return NewFibonacciOrder(rng, rng.Uniform(kRungs[i] + 0.01, kRungs[i + 1] - 0.01));
}
Case FibRungRefused(Rng& rng) {
  double rung = 0.0;
  Order o = FibonacciOnRung(rng, &rung);
  o.Slot(StopLoss) = o.At(rung + rng.Uniform(-0.9, 5.0));
  return o.c;
}
Case FibModify(Rng& rng) {
  double rung = 0.0;
  Order o = FibonacciOnRung(rng, &rung);
  o.Slot(StopLoss) = rng.Coin() ? 0.0 : o.At(rung - rng.Uniform(1.1, 20.0));
  return o.c;
}

// ---- StealthMode

Order NewStealthOrder(Rng& rng) {
  Order o = NewOrder(rng);
  o.c.flags[UseStealth] = OnValue(rng);
  return o;
}
Case StealthOff(Rng& rng) {
  Order o = NewOrder(rng);
  o.c.flags[UseStealth] = 0;
  return o.c;
}
Case StealthNotLosing(Rng& rng) {
  Order o = NewStealthOrder(rng);
  // A profit of exactly 0 belongs here: it is not a loss.
  o.SetProfit(rng.Uniform(0.0, 100.0));
  return o.c;
}
Case StealthClose(Rng& rng) {
  Order o = NewStealthOrder(rng);
  o.SetProfit(-o.Param(MaxLossPoints) - rng.Uniform(0.0, 50.0));
  return o.c;
}
Order StealthLosing(Rng& rng) {
  Order o = NewStealthOrder(rng);
  // MaxLossPoints is at least 10, so the range is never empty, and 0.1 points keep the loss off
  // both zero and the closing limit.
  o.SetProfit(-rng.Uniform(0.1, o.Param(MaxLossPoints) - 0.1));
  return o;
}
Case StealthInPlace(Rng& rng) {
  Order o = StealthLosing(rng);
  o.Slot(StopLoss) = o.open - o.dir * o.Param(StopLossPoints) * o.point;
  o.Slot(TakeProfit) = o.open + o.dir * o.Param(TakeProfitPoints) * o.point;
  return o.c;
}
Case StealthModify(Rng& rng) {
  Order o = StealthLosing(rng);
  o.Slot(StopLoss) = rng.Coin() ? 0.0 : o.At(-o.Param(StopLossPoints));
  // The target is either missing or 5 points too far, never in place, so a modification is due
  // even when the coin above puts the stop exactly right.
  o.Slot(TakeProfit) = rng.Coin() ? 0.0 : o.At(o.Param(TakeProfitPoints) + 5.0);
  return o.c;
}

// ---- SafeMode

Order NewSafeOrder(Rng& rng, double ageLow, double ageHigh) {
  // The stop is absent or on the losing side, so the order isn't locked in unless the caller
  // replaces it. Ages are in seconds; a negative one means an open time later than currentTime.
  Order o = NewOrder(rng);
  o.c.flags[UseSafe] = OnValue(rng);
  o.Slot(StopLoss) = rng.Coin() ? 0.0 : o.At(-rng.Uniform(1.0, 50.0));
  o.c.currentTime =
      static_cast<int32_t>(o.Slot(OpenTime) + std::floor(rng.Uniform(ageLow, ageHigh)));
  return o;
}
double StallLimit(Order& o) { return o.Param(StallExitHours) * 3600.0; }
double LossLimit(Order& o) { return o.Param(LossExitHours) * 3600.0; }
// An order aged between the two limits, a second clear of each.
Order SafeBetweenLimits(Rng& rng) {
  // The zero ages are placeholders: the limits depend on hours that NewOrder draws, so the real
  // age can only be chosen afterwards.
  Order o = NewSafeOrder(rng, 0.0, 0.0);
  const double age = std::floor(rng.Uniform(StallLimit(o) + 1.0, LossLimit(o) - 1.0));
  o.c.currentTime = static_cast<int32_t>(o.Slot(OpenTime) + age);
  return o;
}
double HigherRung(Order& o) {
  const double gapPrice = o.Param(StopGapPoints) * o.point;
  // NewOrder draws a StepPoints of at least 5, so for these orders the second term is the larger
  // one.
  return std::max(gapPrice + 3.0, gapPrice + o.Param(StepPoints));
}

Case SafeOff(Rng& rng) {
  // The age covers everything from the future to 100 hours, so the switch alone has to decide.
  Order o = NewSafeOrder(rng, -100.0, 100.0 * 3600.0);
  o.c.flags[UseSafe] = 0;
  return o.c;
}
Case SafeLocked(Rng& rng) {
  Order o = NewSafeOrder(rng, -100.0, 100.0 * 3600.0);
  o.Slot(StopLoss) = o.At(rng.Uniform(1.0, 50.0));
  return o.c;
}
Case SafeLossExit(Rng& rng) {
  Order o = NewSafeOrder(rng, 0.0, 0.0);
  const double age = std::floor(rng.Uniform(LossLimit(o) + 1.0, LossLimit(o) + 100.0 * 3600.0));
  o.c.currentTime = static_cast<int32_t>(o.Slot(OpenTime) + age);
  // With LossExitPoints of 20 the profit runs from -19.9 to 100; a deeper loss would not take this
  // exit.
  o.SetProfit(rng.Uniform(-o.Param(LossExitPoints) + 0.1, 100.0));
  return o.c;
}
Case SafeTooYoung(Rng& rng) {
  Order o = NewSafeOrder(rng, 0.0, 0.0);
  // The profit and the Fibonacci switch keep their random values, since an order this young is
  // left alone whatever they are.
  const double age = std::floor(rng.Uniform(-100.0, StallLimit(o) - 1.0));
  o.c.currentTime = static_cast<int32_t>(o.Slot(OpenTime) + age);
  return o.c;
}
Case SafeLosing(Rng& rng) {
  Order o = SafeBetweenLimits(rng);
  o.SetProfit(-rng.Uniform(0.1, 100.0));
  return o.c;
}
Case SafeNoFibonacci(Rng& rng) {
  Order o = SafeBetweenLimits(rng);
  o.c.flags[UseFibonacci] = 0;
  o.SetProfit(rng.Uniform(0.0, 50.0));
  return o.c;
}
Case SafeRungClose(Rng& rng) {
  Order o = SafeBetweenLimits(rng);
  o.c.flags[UseFibonacci] = OnValue(rng);
  o.SetProfit(rng.Uniform(0.0, HigherRung(o) - 0.1));
  return o.c;
}
Case SafeAboveRungs(Rng& rng) {
  Order o = SafeBetweenLimits(rng);
  o.c.flags[UseFibonacci] = OnValue(rng);
  o.SetProfit(HigherRung(o) + rng.Uniform(0.1, 100.0));
  return o.c;
}

struct PathDef {
  Export exportId;
  // Compared with what Outcome returns, whose meaning depends on the export: an action for the
  // decision exports, 0 or 1 for OrderPrice and IsSafe.
  int32_t expected;
  const char* path;
  Case (*make)(Rng&);
};

// An entry's position feeds its seed, so inserting or reordering entries changes the inputs of
// those that shift, while appending leaves the others' path mixes alone. Within one export the
// names should be unique, because callcount looks a path up by name.
constexpr PathDef kPaths[] = {
    {Export::OrderPrice, 0, "Buy", QueryBuy},
    {Export::OrderPrice, 1, "Sell", QuerySell},
    {Export::CalcProfit, kAnyOutcome, "Buy", QueryBuy},
    {Export::CalcProfit, kAnyOutcome, "Sell", QuerySell},
    {Export::IsSafe, 0, "NoStop", SafeNoStop},
    {Export::IsSafe, 1, "BuyLocked", SafeBuyLocked},
    {Export::IsSafe, 0, "BuyOpen", SafeBuyOpen},
    {Export::IsSafe, 1, "SellLocked", SafeSellLocked},
    {Export::IsSafe, 0, "SellOpen", SafeSellOpen},
    {Export::IsSafe, 0, "OtherType", SafeOtherType},
    {Export::ManageProfit, ActionNone, "StepEntryFails", StepEntryFails},
    {Export::ManageProfit, ActionNone, "StepStopRefused", StepStopRefused},
    {Export::ManageProfit, ActionModify, "StepFirstTarget", StepFirstTarget},
    {Export::ManageProfit, ActionModify, "StepExtendTarget", StepExtendTarget},
    {Export::ManageProfit, ActionNone, "StepTrailingOff", StepTrailingOff},
    {Export::ManageProfit, ActionNone, "StepTrailTooEarly", StepTrailTooEarly},
    {Export::ManageProfit, ActionNone, "StepTrailRefused", StepTrailRefused},
    {Export::ManageProfit, ActionModify, "StepTrailModify", StepTrailModify},
    {Export::ManageProfit, ActionNone, "FibEntryFails", FibEntryFails},
    {Export::ManageProfit, ActionNone, "FibBeyondLadder", FibBeyondLadder},
    {Export::ManageProfit, ActionNone, "FibRungRefused", FibRungRefused},
    {Export::ManageProfit, ActionModify, "FibModify", FibModify},
    {Export::StealthMode, ActionNone, "Off", StealthOff},
    {Export::StealthMode, ActionNone, "NotLosing", StealthNotLosing},
    {Export::StealthMode, ActionClose, "Close", StealthClose},
    {Export::StealthMode, ActionNone, "InPlace", StealthInPlace},
    {Export::StealthMode, ActionModify, "Modify", StealthModify},
    {Export::SafeMode, ActionNone, "Off", SafeOff},
    {Export::SafeMode, ActionNone, "Locked", SafeLocked},
    {Export::SafeMode, ActionClose, "LossExit", SafeLossExit},
    {Export::SafeMode, ActionNone, "TooYoung", SafeTooYoung},
    {Export::SafeMode, ActionNone, "Losing", SafeLosing},
    {Export::SafeMode, ActionNone, "NoFibonacci", SafeNoFibonacci},
    {Export::SafeMode, ActionClose, "RungClose", SafeRungClose},
    {Export::SafeMode, ActionNone, "AboveRungs", SafeAboveRungs},
};

// Each call starts its own Rng, so one path's cases don't depend on how many another path drew,
// and a smaller count yields a prefix of a larger one.
std::vector<Case> Generate(const PathDef& def, std::size_t count, uint64_t seed) {
  Rng rng(seed);
  std::vector<Case> cases;
  cases.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    cases.push_back(def.make(rng));
  }
  return cases;
}

// Neighbouring seeds land 1000003 apart, so their path seeds don't overlap: seed 2 with index 5
// gives 2000011.
uint64_t PathSeed(uint64_t seed, std::size_t index) { return seed * 1000003ULL + index; }

}  // namespace

int32_t Outcome(const Exports& exports, Export exportId, const Case& c) {
  int32_t action = 0;
  double stop = 0.0;
  double target = 0.0;
  switch (exportId) {
    case Export::OrderPrice: {
      const double price = exports.OrderPrice(c.snapshot);
      // Exact equality works because the answer is expected to be a copy of one slot, and
      // SetProfit keeps Bid and Ask 2 points apart.
      return price == c.snapshot[Bid] ? 0 : 1;
    }
    case Export::CalcProfit: {
      const double profit = exports.CalcProfit(c.params, c.snapshot);
      return profit > 0.0 ? 1 : (profit < 0.0 ? -1 : 0);
    }
    case Export::IsSafe:
      return exports.IsSafe(c.snapshot);
    case Export::ManageProfit:
      exports.ManageProfit(c.flags, c.params, c.snapshot, &action, &stop, &target);
      return action;
    case Export::StealthMode:
      exports.StealthMode(c.flags, c.params, c.snapshot, &action, &stop, &target);
      return action;
    case Export::SafeMode:
      return exports.SafeMode(c.flags, c.params, c.snapshot, c.currentTime);
  }
  return 0;
}

std::vector<PathMix> BuildPathMixes(std::size_t perPath, uint64_t seed) {
  std::vector<PathMix> mixes;
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    const PathDef& def = kPaths[i];
    mixes.push_back(
        {def.exportId, def.path, def.expected, Generate(def, perPath, PathSeed(seed, i))});
  }
  return mixes;
}

std::vector<Case> BuildMixed(Export exportId, std::size_t total, uint64_t seed) {
  std::size_t paths = 0;
  for (const PathDef& def : kPaths) {
    paths += def.exportId == exportId ? 1 : 0;
  }
  std::vector<Case> cases;
  cases.reserve(total);
  // For ManageProfit, 4096 cases over 12 entries give 341 each with 4 left over, so the first four
  // entries get 342. The division below can't meet a zero count, as it is reached only for a
  // matching entry.
  std::size_t taken = 0;
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    if (kPaths[i].exportId != exportId) {
      continue;
    }
    // Equal shares; the first paths take the remainder.
    const std::size_t share = total / paths + (taken < total % paths ? 1 : 0);
    ++taken;
    // The XOR gives seeds different from those of BuildPathMixes, so the blend doesn't simply
    // repeat its cases.
    const std::vector<Case> part = Generate(kPaths[i], share, PathSeed(seed, i) ^ 0x5bd1e995ULL);
    cases.insert(cases.end(), part.begin(), part.end());
  }
  Rng rng(seed ^ 0xa0761d6478bd642fULL);
  // Without this the cases would stay grouped by path, and branches would be far easier to predict
  // than in a real blend.
  Shuffle(&cases, &rng);
  return cases;
}

// Returns one message per mix with misses, and an empty vector when every checked mix matches.
// Only the answer is compared, so a case that strays to another path with the same answer goes
// unnoticed.
std::vector<std::string> CheckPathMixes(const Exports& exports, const std::vector<PathMix>& mixes) {
  std::vector<std::string> wrong;
  for (const PathMix& mix : mixes) {
    if (mix.expected == kAnyOutcome) {
      continue;
    }
    std::size_t misses = 0;
    for (const Case& c : mix.cases) {
      misses += Outcome(exports, mix.exportId, c) == mix.expected ? 0U : 1U;
    }
    if (misses != 0) {
      wrong.push_back(std::string(ExportName(mix.exportId)) + "/" + mix.path + ": " +
                      std::to_string(misses) + " of " + std::to_string(mix.cases.size()) +
                      " cases take another path");
    }
  }
  return wrong;
}

}  // namespace tarnvex::bench
