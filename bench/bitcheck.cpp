// Runs a large seeded set of inputs through two builds of the library and
// compares every answer bit for bit, every NaN taken for one: the check that
// a change meant to make the library faster left every answer as it was.
//
//   tarnvex-bitcheck LIBRARY_A LIBRARY_B [CASES]
//
// The inputs are the benchmark paths, mutated towards what decides answers:
// values a tolerance away from each threshold, a bit either side of it,
// NaN, the infinities, huge and tiny values, odd order types and switches,
// a PointSize of 0 or 1.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bits.h"
#include "cases.h"
#include "exports.h"

namespace tarnvex::bench {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kSpecials[] = {
    0.0,           -0.0,           Epsilon,      -Epsilon,     Epsilon / 2,  -Epsilon / 2,
    1.5 * Epsilon, -1.5 * Epsilon, 1.0,          -1.0,         0.5,          -0.5,
    0.99999999,    -0.99999999,    1.5,          1.9,          2.0,          3.0,
    5.0,           987.0,          986.99999999, 987.00000001, 610.0,        20.0,
    0.0001,        0.01,           5e-324,       -5e-324,      DBL_MIN,      1e-300,
    1e300,         -1e300,         DBL_MAX,      -DBL_MAX,     kInf,         -kInf,
    kNaN,          -kNaN,          2147483647.0, 2147483648.0, 2147483647.5, -2147483648.0,
    -2147483648.5, -2147483649.0,  4294967296.0, 9.3e18,       -9.3e18,      3.0e9,
    67108864.0,    18641.0,        1e-8 * 3600.0};

constexpr int32_t kFlagSpecials[] = {
    0, 1, -1, 2, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};

double Pick(Rng& rng) { return kSpecials[rng.Next() % std::size(kSpecials)]; }

// A value at, a tolerance from, or a bit from `t`.
double Nudge(double t, Rng& rng) {
  switch (rng.Next() % 14) {
    case 0:
      return t;
    case 1:
      return t + Epsilon;
    case 2:
      return t - Epsilon;
    case 3:
      return t + Epsilon / 2;
    case 4:
      return t - Epsilon / 2;
    case 5:
      return t + 2 * Epsilon;
    case 6:
      return t - 2 * Epsilon;
    case 7:
      return std::nextafter(t, kInf);
    case 8:
      return std::nextafter(t, -kInf);
    case 9:
      return std::nextafter(t + Epsilon, kInf);
    case 10:
      return std::nextafter(t + Epsilon, -kInf);
    case 11:
      return std::nextafter(t - Epsilon, kInf);
    case 12:
      return std::nextafter(t - Epsilon, -kInf);
    default:
      return t + rng.Uniform(-4.0, 4.0) * Epsilon;
  }
}

// The direction, exit price slot and step count as the library reads them,
// for aiming the mutations; a slip here costs coverage, not correctness.
struct View {
  double dir;
  int price;
  double k;
};
View ViewOf(const Case& c) {
  const double type = c.snapshot[OrderType];
  const bool buy = type > -1.0 && type < 1.0;
  const double steps = std::floor(c.snapshot[ProfitPoints] / c.params[StepPoints]);
  return {buy ? 1.0 : -1.0, buy ? Bid : Ask, std::isfinite(steps) ? steps : 0.0};
}

void Mutate(Case& c, Rng& rng) {
  double* p = c.params;
  double* s = c.snapshot;
  const View v = ViewOf(c);
  const double pt = p[PointSize];
  const double open = s[OpenPrice];
  const double gapPrice = p[StopGapPoints] * pt;
  switch (rng.Next() % 28) {
    case 0:
      p[rng.Next() % TradeParamsLength] = Pick(rng);
      break;
    case 1:
      s[rng.Next() % OrderSnapshotLength] = Pick(rng);
      break;
    case 2: {
      double& slot =
          rng.Coin() ? p[rng.Next() % TradeParamsLength] : s[rng.Next() % OrderSnapshotLength];
      slot = Nudge(slot, rng);
      break;
    }
    case 3:
      c.flags[rng.Next() % ModeFlagsLength] = kFlagSpecials[rng.Next() % std::size(kFlagSpecials)];
      break;
    case 4:
      p[PointSize] = rng.Coin() ? 0.0 : 1.0;
      break;
    case 5:  // step ladder entry
      s[ProfitPoints] = Nudge(p[StopGapPoints] + p[StepPoints], rng);
      break;
    case 6:  // a whole number of steps
      s[ProfitPoints] = Nudge(v.k * p[StepPoints], rng);
      break;
    case 7: {  // the step stop a point from the stop
      const double stepStop = open + v.dir * v.k * p[StepPoints] * pt;
      s[StopLoss] = Nudge(stepStop - v.dir * pt, rng);
      break;
    }
    case 8: {  // the step stop at the gap from the price
      const double stepStop = open + v.dir * v.k * p[StepPoints] * pt;
      s[v.price] = Nudge(stepStop + v.dir * gapPrice, rng);
      break;
    }
    case 9:
      p[TrailAfterSteps] = Nudge(v.k, rng);
      break;
    case 10: {  // the trailing stop a point from the stop
      const double trail = s[v.price] - v.dir * (gapPrice + pt * 0.5);
      s[StopLoss] = Nudge(trail - v.dir * pt, rng);
      break;
    }
    case 11: {  // a Fibonacci rung, or the entry
      constexpr double kRungs[] = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};
      s[ProfitPoints] = Nudge(kRungs[rng.Next() % std::size(kRungs)] + p[StopGapPoints], rng);
      break;
    }
    case 12: {  // the rung stop a point from the stop
      constexpr double kRungs[] = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610};
      const double rung = kRungs[rng.Next() % std::size(kRungs)];
      s[ProfitPoints] = rung + p[StopGapPoints] + 0.5;
      s[StopLoss] = Nudge(open + v.dir * rung * pt - v.dir * pt, rng);
      break;
    }
    case 13:
      s[ProfitPoints] = Nudge(0.0, rng);
      break;
    case 14:
      s[ProfitPoints] = Nudge(-p[MaxLossPoints], rng);
      break;
    case 15:
      s[StopLoss] = Nudge(open - v.dir * p[StopLossPoints] * pt, rng);
      break;
    case 16:
      s[TakeProfit] = Nudge(open + v.dir * p[TakeProfitPoints] * pt, rng);
      break;
    case 17:
      s[OpenTime] = Nudge(static_cast<double>(c.currentTime) - p[LossExitHours] * 60.0 * 60.0, rng);
      break;
    case 18:
      s[OpenTime] =
          Nudge(static_cast<double>(c.currentTime) - p[StallExitHours] * 60.0 * 60.0, rng);
      break;
    case 19:
      s[ProfitPoints] = Nudge(-p[LossExitPoints], rng);
      break;
    case 20:
      s[ProfitPoints] = Nudge(rng.Coin() ? gapPrice + 3.0 : gapPrice + p[StepPoints], rng);
      break;
    case 21:  // IsSafe and StopImproves around the open price and zero
      s[StopLoss] = Nudge(rng.Coin() ? open : 0.0, rng);
      break;
    case 22:
      c.currentTime = static_cast<int32_t>(rng.Next());
      break;
    case 23:
    case 24: {
      // A world of values a few Epsilon in size, where differences come out
      // exactly at the tolerance.
      constexpr double kTiny[] = {0.0,         Epsilon / 2,  -Epsilon / 2, Epsilon,      -Epsilon,
                                  2 * Epsilon, -2 * Epsilon, 3 * Epsilon,  -3 * Epsilon, 1.0};
      const auto tiny = [&rng, &kTiny] { return kTiny[rng.Next() % std::size(kTiny)]; };
      for (int slot : {OpenPrice, Bid, Ask, StopLoss, TakeProfit, ProfitPoints}) {
        if (rng.Coin()) {
          s[slot] = tiny();
        }
      }
      for (int slot : {StepPoints, MaxLossPoints, TakeProfitPoints, StopLossPoints, LossExitPoints,
                       StopGapPoints, TrailAfterSteps}) {
        if (rng.Coin()) {
          p[slot] = tiny();
        }
      }
      p[PointSize] = rng.Coin() ? 0.0 : (rng.Coin() ? 1.0 : Epsilon);
      break;
    }
    case 25: {
      // Ages of more than 2^26 seconds, where a bit of the limit is more
      // than Epsilon.
      const int slot = rng.Coin() ? LossExitHours : StallExitHours;
      p[slot] =
          rng.Coin() ? rng.Uniform(18641.0, 590000.0) : std::floor(rng.Uniform(18641.0, 590000.0));
      c.currentTime =
          rng.Int(std::numeric_limits<int32_t>::max() / 2, std::numeric_limits<int32_t>::max());
      const double limit = p[slot] * 60.0 * 60.0;
      double opened = static_cast<double>(c.currentTime) - limit;
      if (rng.Coin()) {
        opened = static_cast<double>(c.currentTime) - p[slot] * 3600.0;
      }
      s[OpenTime] = Nudge(opened, rng);
      break;
    }
    case 26:
      // No step at all: a quotient of 0 / 0 on a profit that passes the
      // entry test through a negative gap.
      p[StepPoints] = 0.0;
      s[ProfitPoints] = rng.Coin() ? 0.0 : Pick(rng);
      p[StopGapPoints] = -rng.Uniform(0.0, 5.0);
      p[TrailAfterSteps] = rng.Coin() ? 0.0 : rng.Uniform(-1.0, 1.0);
      break;
    default:
      s[OrderType] = Nudge(Pick(rng), rng);
      break;
  }
}

using support::AnswerBits;

// Everything one case answers, outputs prefilled with a pattern so that a
// missing write shows too.
struct Answers {
  uint64_t orderPrice;
  uint64_t calcProfit;
  int32_t isSafe;
  int32_t manageAction;
  uint64_t manageStop;
  uint64_t manageTarget;
  int32_t stealthAction;
  uint64_t stealthStop;
  uint64_t stealthTarget;
  int32_t safeMode;

  bool operator==(const Answers&) const = default;
};

Answers AnswersOf(const Exports& e, const Case& c) {
  constexpr int32_t kUnwrittenAction = 0x13579bdf;
  constexpr double kUnwrittenPrice = -123456.789;
  Answers a{};
  a.orderPrice = AnswerBits(e.OrderPrice(c.snapshot));
  a.calcProfit = AnswerBits(e.CalcProfit(c.params, c.snapshot));
  a.isSafe = e.IsSafe(c.snapshot);
  double stop = kUnwrittenPrice;
  double target = kUnwrittenPrice;
  a.manageAction = kUnwrittenAction;
  e.ManageProfit(c.flags, c.params, c.snapshot, &a.manageAction, &stop, &target);
  a.manageStop = AnswerBits(stop);
  a.manageTarget = AnswerBits(target);
  stop = kUnwrittenPrice;
  target = kUnwrittenPrice;
  a.stealthAction = kUnwrittenAction;
  e.StealthMode(c.flags, c.params, c.snapshot, &a.stealthAction, &stop, &target);
  a.stealthStop = AnswerBits(stop);
  a.stealthTarget = AnswerBits(target);
  a.safeMode = e.SafeMode(c.flags, c.params, c.snapshot, c.currentTime);
  return a;
}

void PrintCase(const Case& c) {
  std::printf("  flags %d %d %d %d, currentTime %d\n  params", c.flags[0], c.flags[1], c.flags[2],
              c.flags[3], c.currentTime);
  for (double x : c.params) {
    std::printf(" %a", x);
  }
  std::printf("\n  snapshot");
  for (double x : c.snapshot) {
    std::printf(" %a", x);
  }
  std::printf("\n");
}

void PrintAnswers(const char* label, const Answers& a) {
  std::printf("  %s: OrderPrice %016" PRIx64 " CalcProfit %016" PRIx64
              " IsSafe %d\n     ManageProfit %d %016" PRIx64 " %016" PRIx64
              "\n     StealthMode %d %016" PRIx64 " %016" PRIx64 "\n     SafeMode %d\n",
              label, a.orderPrice, a.calcProfit, a.isSafe, a.manageAction, a.manageStop,
              a.manageTarget, a.stealthAction, a.stealthStop, a.stealthTarget, a.safeMode);
}

}  // namespace
}  // namespace tarnvex::bench

int main(int argc, char** argv) {
  using namespace tarnvex::bench;
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tarnvex-bitcheck LIBRARY_A LIBRARY_B [CASES]\n");
    return 2;
  }
  Exports a;
  Exports b;
  std::string error;
  if (!LoadExports(argv[1], &a, &error) || !LoadExports(argv[2], &b, &error)) {
    std::fprintf(stderr, "tarnvex-bitcheck: %s\n", error.c_str());
    return 2;
  }
  if (a.OrderPrice == b.OrderPrice) {
    std::fprintf(stderr, "tarnvex-bitcheck: both names load the same library\n");
    return 2;
  }
  const std::size_t count = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 2000000;

  std::vector<Case> bases;
  for (const PathMix& mix : BuildPathMixes(256, kSeed + 1)) {
    bases.insert(bases.end(), mix.cases.begin(), mix.cases.end());
  }
  Rng rng(kSeed + 2);
  std::size_t mismatches = 0;
  std::size_t checked = 0;
  // The unmutated paths first, then the mutated ones.
  for (std::size_t i = 0; i < bases.size() + count; ++i) {
    Case c = bases[i % bases.size()];
    if (i >= bases.size()) {
      const uint64_t mutations = 1 + rng.Next() % 3;
      for (uint64_t m = 0; m < mutations; ++m) {
        Mutate(c, rng);
      }
    }
    const Answers answerA = AnswersOf(a, c);
    const Answers answerB = AnswersOf(b, c);
    ++checked;
    if (!(answerA == answerB)) {
      if (++mismatches <= 10) {
        std::printf("case %zu differs:\n", i);
        PrintCase(c);
        PrintAnswers("A", answerA);
        PrintAnswers("B", answerB);
      }
    }
  }
  std::printf("%zu cases, 6 exports each: %zu differ\n", checked, mismatches);
  return mismatches == 0 ? 0 : 1;
}
