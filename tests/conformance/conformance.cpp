// The answers every build of the library must give, as tables of cases.
//
// Each row starts from its table's base order and settings, changes what the
// row names, and states the answer. Every call goes through a wrapper that
// also checks the contract around it: the input arrays unchanged, the whole
// output triple overwritten, NoPrice in both prices unless the action is a
// modification, and the same answer bits again with the two unread slots
// changed.
#include "conformance.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bits.h"

namespace {

using namespace tarnvex;
using support::Bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = Epsilon;
// Prices are compared to a billionth (relative beyond 1): far finer than any
// point, far coarser than the rounding of the decimal examples.
constexpr double kPriceTolerance = 1e-9;

// The flags are four 32-bit integers, so the doubles follow without padding; Observe relies on
// that when it compares the whole struct with memcmp.
struct Inputs {
  int32_t flags[ModeFlagsLength] = {};
  double params[TradeParamsLength] = {};
  double order[OrderSnapshotLength] = {};
};

struct Triple {
  int32_t action;
  double stopLoss;
  double takeProfit;
};

using Setup = void (*)(Inputs&);

// setup may be null: RunStepLife builds its inputs itself and fills in just the name and the
// expected triple.
struct TripleCase {
  const char* name;
  Setup setup;
  Triple expected;
};

// The clock is a separate field because SafeMode takes it as an argument and not from the arrays
// that setup fills.
struct CodeCase {
  const char* name;
  Setup setup;
  int32_t currentTime;
  int32_t expected;
};

struct PriceCase {
  const char* name;
  Setup setup;
  double expected;
};

constexpr Triple kNone = {ActionNone, NoPrice, NoPrice};
constexpr Triple kClose = {ActionClose, NoPrice, NoPrice};
constexpr Triple Modify(double stopLoss, double takeProfit) {
  return {ActionModify, stopLoss, takeProfit};
}

// For failure messages. The default branch covers whatever else may come back, the poison code
// included.
const char* ActionName(int32_t code) {
  switch (code) {
    case ActionNone:
      return "ActionNone";
    case ActionModify:
      return "ActionModify";
    case ActionClose:
      return "ActionClose";
    default:
      return "not an action code";
  }
}

bool SamePrice(double actual, double expected) {
  if (std::isnan(expected) || std::isinf(expected)) {
    // Special values need their own test: infinity minus infinity is NaN, which would fail the
    // tolerance below. An infinity must match in sign, while any NaN matches any other, since sign
    // and payload of a computed NaN depend on the platform.
    return Bits(actual) == Bits(expected) || (std::isnan(actual) && std::isnan(expected));
  }
  // At 1.2 the allowance is 1.2e-9; at NoPrice, about -1974, it is about 2e-6. An unexpected NaN
  // fails, because comparing it gives false.
  return std::fabs(actual - expected) <= kPriceTolerance * std::fmax(1.0, std::fabs(expected));
}

// A pattern no export ever writes, so an output left untouched shows.
constexpr int32_t kPoisonAction = 0x5A5A5A5A;
// memcpy sets the exact bits; converting the integer to double would give a large ordinary number
// instead.
double PoisonPrice() {
  const uint64_t bits = 0x7FF4DEADBEEF5A5AULL;  // a signalling-NaN payload
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Makes the calls and keeps the totals. A failed check is printed and counted but does not stop
// the run, so one pass reports all failures. The exports are held by reference and must outlive
// the Runner.
class Runner {
 public:
  Runner(const support::Exports& exports, std::FILE* out) : exports_(exports), out_(out) {}

  [[nodiscard]] ConformanceResult result() const { return result_; }

  void Check(bool ok, const char* table, const char* row, const char* what) {
    // Counted whether it passes or not: the boundary test also demands more than 500 checks, so
    // tables that did not run would fail it.
    ++result_.checks;
    if (!ok) {
      ++result_.failures;
      std::fprintf(out_, "FAIL [%s] %s: %s\n", table, row, what);
    }
  }

  // Runs `call` on a copy of the inputs, then once more with the two slots
  // that no export reads changed, and checks the contract around both.
  template <typename Result, typename Call>
  Result Observe(const char* table, const char* row, const Inputs& in, Call call,
                 bool (*same)(const Result&, const Result&)) {
    // The call gets a copy, so that `in` stays as the reference to compare with and as a clean
    // start for the second call.
    Inputs copy = in;
    const Result first = call(copy);
    // Byte for byte: a NaN payload or a negative zero must survive too.
    const bool unchanged = std::memcmp(&copy, &in, sizeof in) == 0;
    Check(unchanged, table, row, "input arrays changed by the call");

    Inputs noise = in;
    // NaN and infinity spread through arithmetic, so an export that used either slot in a
    // calculation would very likely show it in its answer.
    noise.params[8] = kNaN;
    noise.order[0] = -kInf;
    const Result second = call(noise);
    // `same` compares exact answers, so the second call also catches a result that depends on
    // anything left over from the first.
    Check(same(first, second), table, row,
          "answer changed with TradeParams[8] or OrderSnapshot[0], or on a repeated call");
    return first;
  }

  // Serves ManageProfit and StealthMode alike, since both have this signature. It adds the checks
  // on the three outputs to those that Observe makes on the inputs.
  Triple Decide(const char* table, const char* row, const Inputs& in,
                void(TARNVEX_CALL* decision)(const int32_t*, const double*, const double*, int32_t*,
                                             double*, double*)) {
    auto call = [&](const Inputs& args) {
      // Poisoned again on each call, so that both calls of Observe start from the same outputs and
      // a skipped write shows in either.
      Triple out = {kPoisonAction, PoisonPrice(), PoisonPrice()};
      decision(args.flags, args.params, args.order, &out.action, &out.stopLoss, &out.takeProfit);
      return out;
    };
    auto same = [](const Triple& a, const Triple& b) {
      return a.action == b.action && Bits(a.stopLoss) == Bits(b.stopLoss) &&
             Bits(a.takeProfit) == Bits(b.takeProfit);
    };
    const auto out = Observe<Triple>(table, row, in, call, same);
    const bool modify = out.action == ActionModify;
    Check(out.action != kPoisonAction, table, row, "action code left unwritten");
    // Bits, not values: a decision may rightly answer NaN, as the StealthMode row with a NaN
    // PointSize does, and just the poison payload means that nothing was written.
    Check(Bits(out.stopLoss) != Bits(PoisonPrice()) && Bits(out.takeProfit) != Bits(PoisonPrice()),
          table, row, "a price output left unwritten");
    // Without a modification both prices must be NoPrice to the bit; the tolerance of SamePrice
    // would let a slightly different number through.
    Check(modify || (Bits(out.stopLoss) == Bits(NoPrice) && Bits(out.takeProfit) == Bits(NoPrice)),
          table, row, "prices other than NoPrice without ActionModify");
    return out;
  }

  // Takes the answer ready-made instead of calling the export, because RunStepLife also needs it
  // to move its order along. Both branches count one check, so the total does not depend on the
  // outcome.
  void ExpectTriple(const char* table, const TripleCase& c, const Triple& out) {
    const bool ok = out.action == c.expected.action &&
                    SamePrice(out.stopLoss, c.expected.stopLoss) &&
                    SamePrice(out.takeProfit, c.expected.takeProfit);
    if (!ok) {
      char what[256];
      std::snprintf(what, sizeof what, "got %s %.10g %.10g, expected %s %.10g %.10g",
                    ActionName(out.action), out.stopLoss, out.takeProfit,
                    ActionName(c.expected.action), c.expected.stopLoss, c.expected.takeProfit);
      Check(false, table, c.name, what);
    } else {
      Check(true, table, c.name, "");
    }
  }

  [[nodiscard]] const support::Exports& exports() const { return exports_; }

 private:
  const support::Exports& exports_;
  std::FILE* out_;
  ConformanceResult result_;
};

// Equality of bits lets a NaN answer equal itself on the repeated call, and tells 0 from -0.
bool SameDouble(const double& a, const double& b) { return Bits(a) == Bits(b); }
bool SameInt(const int32_t& a, const int32_t& b) { return a == b; }

// ---------------------------------------------------------------------------
// OrderPrice, CalcProfit, IsSafe

void QueryBase(Inputs& in) {
  // Bid lies above Ask so that both directions gain 2 points: a buy (100.5 - 100) / 0.25, a sell
  // (100 - 99.5) / 0.25. Reading the wrong side turns 2 into -2. The values are exact in binary,
  // so rounding plays no part.
  in.order[Bid] = 100.5;
  in.order[Ask] = 99.5;
  in.order[OpenPrice] = 100;
  in.params[PointSize] = 0.25;
}

// The type is a template argument because Setup is a plain function pointer, which has no room for
// a further value.
template <int N>
void TypeIs(Inputs& in) {
  QueryBase(in);
  in.order[OrderType] = N;
}

void RunOrderPrice(Runner& r) {
  struct Row {
    const char* name;
    double type;
    bool buy;
  };
  // Truncation toward zero makes the whole open range from -1 to 1 a buy. NaN, the infinities and
  // values outside int32 must come out as sells; in C++ a direct cast of them to an integer is
  // undefined, so they need handling before any cast.
  const Row rows[] = {
      {"type 0", 0.0, true},
      {"type 0.5 truncates to 0", 0.5, true},
      {"type -0.5 truncates to 0", -0.5, true},
      {"type 0.99", 0.99, true},
      {"type -0.99", -0.99, true},
      {"type -0 is a buy", -0.0, true},
      {"type 1", 1.0, false},
      {"type 1.9", 1.9, false},
      {"type 2", 2.0, false},
      {"type -1", -1.0, false},
      {"type NaN", kNaN, false},
      {"type +inf", kInf, false},
      {"type -inf", -kInf, false},
      {"type 3e9, beyond int32", 3e9, false},
      {"type -3e9, beyond int32", -3e9, false},
      {"type 2^31 - 0.5", 2147483647.5, false},
      {"type -2^31 - 0.5", -2147483648.5, false},
  };
  for (const Row& row : rows) {
    Inputs in;
    QueryBase(in);
    in.order[OrderType] = row.type;
    // Nothing but type, Bid and Ask may matter.
    in.order[OpenPrice] = kNaN;
    in.order[StopLoss] = kNaN;
    in.params[PointSize] = kNaN;
    const auto price = r.Observe<double>(
        "OrderPrice", row.name, in,
        [&](const Inputs& a) { return r.exports().OrderPrice(a.order); }, SameDouble);
    // Compared by bits with the input itself: the price has to come back exactly as it was passed
    // in.
    r.Check(Bits(price) == Bits(row.buy ? in.order[Bid] : in.order[Ask]), "OrderPrice", row.name,
            row.buy ? "expected Bid" : "expected Ask");
  }
}

void RunCalcProfit(Runner& r) {
  const PriceCase cases[] = {
      {"buy, Bid 100.5 over 100 in points of 0.25", TypeIs<0>, 2.0},
      {"sell, Ask 99.5 under 100", TypeIs<1>, 2.0},
      {"sell, Ask 100.5 loses",
       [](Inputs& in) {
         // The base setup runs first and the row's own change second; the other way round the base
         // would overwrite the change. Here the sell loses (100 - 100.5) / 0.25 = -2 points.
         TypeIs<1>(in);
         in.order[Ask] = 100.5;
       },
       -2.0},
      {"buy losing 1.5 points",
       [](Inputs& in) {
         // 99.625 is 0.375 under the open price, and 0.375 / 0.25 is 1.5 points.
         TypeIs<0>(in);
         in.order[Bid] = 99.625;
       },
       -1.5},
      {"type 2 is a sell", TypeIs<2>, 2.0},
      {"PointSize 0 gives +inf",
       [](Inputs& in) {
         // 0.5 divided by 0 is +inf in floating point: a zero point size is passed through and not
         // caught.
         TypeIs<0>(in);
         in.params[PointSize] = 0;
       },
       kInf},
      {"PointSize 0 on a loss gives -inf",
       [](Inputs& in) {
         TypeIs<1>(in);
         in.order[Ask] = 100.5;
         in.params[PointSize] = 0;
       },
       -kInf},
      {"PointSize 0 at break-even gives NaN",
       [](Inputs& in) {
         // Here the price difference is 0 as well, and 0 / 0 is NaN.
         TypeIs<0>(in);
         in.order[Bid] = 100;
         in.params[PointSize] = 0;
       },
       kNaN},
      {"no rounding to whole points",
       [](Inputs& in) {
         // 0.125 over 0.25 is half a point, which rounding to whole points would lose.
         TypeIs<0>(in);
         in.order[Bid] = 100.125;
       },
       0.5},
  };
  for (const PriceCase& c : cases) {
    Inputs in;
    c.setup(in);
    const auto profit = r.Observe<double>(
        "CalcProfit", c.name, in,
        [&](const Inputs& a) { return r.exports().CalcProfit(a.params, a.order); }, SameDouble);
    char what[160];
    std::snprintf(what, sizeof what, "got %.17g, expected %.17g", profit, c.expected);
    r.Check(SamePrice(profit, c.expected), "CalcProfit", c.name, what);
  }
}

void RunIsSafe(Runner& r) {
  struct Row {
    const char* name;
    double type;
    double stopLoss;
    double open;
    int32_t expected;
  };
  // Types 2 and -1 are sells to OrderPrice but must answer 0 here. The comparisons carry a
  // tolerance of Epsilon: half of it above the open price is not above, 1.5 times is, and exactly
  // Epsilon over an open price of 0 is too. Doubles near 100 are about 1.4e-14 apart, so these
  // offsets survive the addition.
  const Row rows[] = {
      {"buy, stop above open", 0, 100.25, 100, 1},
      {"buy, stop at open", 0, 100, 100, 0},
      {"buy, stop below open", 0, 99.75, 100, 0},
      {"sell, stop below open", 1, 99.75, 100, 1},
      {"sell, stop above open", 1, 100.25, 100, 0},
      {"type 2 is never safe", 2, 99.75, 100, 0},
      {"type 2 is never safe, even above", 2, 100.25, 100, 0},
      {"type -1 is never safe", -1, 99.75, 100, 0},
      {"type NaN is never safe", kNaN, 99.75, 100, 0},
      {"type 1.5 is the sell rule", 1.5, 99.75, 100, 1},
      {"type 0.5 is the buy rule", 0.5, 100.25, 100, 1},
      {"buy, no stop", 0, 0, 100, 0},
      {"sell, no stop", 1, 0, 100, 0},
      {"buy, stop half Epsilon above open", 0, 100 + 0.5 * kEps, 100, 0},
      {"sell, stop half Epsilon below open", 1, 100 - 0.5 * kEps, 100, 0},
      {"buy, stop 1.5 Epsilon above open", 0, 100 + 1.5 * kEps, 100, 1},
      {"buy, stop exactly Epsilon is a stop, Epsilon above 0", 0, kEps, 0, 1},
      {"buy, stop half Epsilon is no stop", 0, 0.5 * kEps, -1, 0},
      {"buy, stop NaN", 0, kNaN, 100, 0},
      {"buy, open NaN", 0, 100.25, kNaN, 0},
  };
  for (const Row& row : rows) {
    // Fresh zeroed inputs for the row, so nothing carries over from the one before.
    Inputs in;
    QueryBase(in);
    in.order[OrderType] = row.type;
    in.order[StopLoss] = row.stopLoss;
    in.order[OpenPrice] = row.open;
    const auto safe = r.Observe<int32_t>(
        "IsSafe", row.name, in, [&](const Inputs& a) { return r.exports().IsSafe(a.order); },
        SameInt);
    char what[96];
    std::snprintf(what, sizeof what, "got %d, expected %d", safe, row.expected);
    r.Check(safe == row.expected, "IsSafe", row.name, what);
  }
}

// ---------------------------------------------------------------------------
// ManageProfit, step ladder

// A buy opened at 100.00 in points of 0.01, steps of 20, a gap of 10.
void StepBase(Inputs& in) {
  // Two figures follow from these settings: the ladder starts when the profit is more than gap
  // plus step, 30 points, and trailing needs more than one whole step, so 40 points or more.
  in.flags[UseTrailing] = 1;
  in.params[StepPoints] = 20;
  in.params[TrailAfterSteps] = 1;
  in.params[TakeProfitPoints] = 100;
  in.params[PointSize] = 0.01;
  in.params[StopGapPoints] = 10;
  in.order[OrderType] = 0;
  in.order[OpenPrice] = 100.00;
}

// Bid is set to agree with the profit: 53 points put it at 100.53. Rows that change ProfitPoints
// afterwards leave Bid where this put it.
void BuyAt(Inputs& in, double profit) {
  StepBase(in);
  in.order[ProfitPoints] = profit;
  in.order[Bid] = 100.00 + profit * 0.01;
  in.order[Ask] = in.order[Bid] + 0.02;
}

// The first row shows the arithmetic. A profit of 53 holds two whole steps of 20, so the stop goes
// to 100.40. That is 13 points behind the price and so clear of the gap of 10. There is no target
// yet, so it is set TakeProfitPoints from the open price, at 101.00.
constexpr TripleCase kStepCases[] = {
    {"53: two steps, first target", [](Inputs& in) { BuyAt(in, 53); }, Modify(100.40, 101.00)},
    {"53 with stop 100.20, target 101: target pushed five steps",
     [](Inputs& in) {
       // An order that already has a target gets it moved on by five steps, 5 * 20 * 0.01 = 1.00,
       // from 101.00 to 102.00.
       BuyAt(in, 53);
       in.order[StopLoss] = 100.20;
       in.order[TakeProfit] = 101.00;
     },
     Modify(100.40, 102.00)},
    {"53 with stop 100.39, one point below the step stop",
     [](Inputs& in) {
       // A gain of exactly one point is enough, and rounding in 100.40 - 100.39 must not turn it
       // into a refusal.
       BuyAt(in, 53);
       in.order[StopLoss] = 100.39;
     },
     Modify(100.40, 101.00)},
    {"53 with stop 100.395, less than a point below",
     [](Inputs& in) {
       // The step stop 100.40 would gain half a point, which is too little to bother the host with
       // a change.
       BuyAt(in, 53);
       in.order[StopLoss] = 100.395;
     },
     kNone},
    {"53 with stop and target within Epsilon of zero count as none",
     [](Inputs& in) {
       // The target counts as missing, so it is set to 101.00; taken as real it would be pushed by
       // 1.00 from about zero.
       BuyAt(in, 53);
       in.order[StopLoss] = 0.5 * kEps;
       in.order[TakeProfit] = -0.5 * kEps;
     },
     Modify(100.40, 101.00)},
    {"47: step stop within the gap, trailing stop", [](Inputs& in) { BuyAt(in, 47); },
     Modify(100.365, 101.00)},
    {"47 with stop 100.37: trailing stop is no improvement",
     [](Inputs& in) {
       // The trailing stop is the price less the gap less half a point: 100.47 - 0.10 - 0.005 =
       // 100.365, which is below the stop already held.
       BuyAt(in, 47);
       in.order[StopLoss] = 100.37;
     },
     kNone},
    {"47 with UseTrailing 0",
     [](Inputs& in) {
       // The step stop 100.40 is 7 points behind the price, inside the gap of 10, and with
       // trailing off there is nothing else to try.
       BuyAt(in, 47);
       in.flags[UseTrailing] = 0;
     },
     kNone},
    {"47 with UseTrailing -1",
     [](Inputs& in) {
       // Any nonzero flag means on, negative ones included, as this row and the one with 7 show.
       BuyAt(in, 47);
       in.flags[UseTrailing] = -1;
     },
     Modify(100.365, 101.00)},
    {"47 with UseTrailing 7",
     [](Inputs& in) {
       BuyAt(in, 47);
       in.flags[UseTrailing] = 7;
     },
     Modify(100.365, 101.00)},
    {"47 with TrailAfterSteps 2, equal to k",
     [](Inputs& in) {
       // The profit holds two whole steps, and the number must be greater than TrailAfterSteps;
       // equal is not enough.
       BuyAt(in, 47);
       in.params[TrailAfterSteps] = 2;
     },
     kNone},
    {"47 with TrailAfterSteps below k by half Epsilon",
     [](Inputs& in) {
       // Half an Epsilon suffices here, whereas the entry test below refuses the same excess: this
       // comparison has no tolerance.
       BuyAt(in, 47);
       in.params[TrailAfterSteps] = 2 - 0.5 * kEps;
     },
     Modify(100.365, 101.00)},
    {"47 with TrailAfterSteps NaN",
     [](Inputs& in) {
       // Comparisons with NaN are false, so the condition for trailing is not met.
       BuyAt(in, 47);
       in.params[TrailAfterSteps] = kNaN;
     },
     kNone},
    {"58 with stop 100.40: step stop refused, no trailing tried",
     [](Inputs& in) {
       // Trailing would give 100.58 - 0.105 = 100.475, a real gain. The answer is still no action,
       // because the step stop is clear of the gap and trailing is for when it is not.
       BuyAt(in, 58);
       in.order[StopLoss] = 100.40;
     },
     kNone},
    {"41: trailing stop below the step stop", [](Inputs& in) { BuyAt(in, 41); },
     Modify(100.305, 101.00)},
    {"50: step stop exactly the gap from the price is not clear", [](Inputs& in) { BuyAt(in, 50); },
     Modify(100.395, 101.00)},
    {"entry: 30, exactly gap plus step",
     [](Inputs& in) {
       // The profit has to exceed 30, not reach it. TrailAfterSteps is 0 in the entry rows so that
       // one step is enough to trail; otherwise the entry test would not be what decides.
       BuyAt(in, 30);
       in.params[TrailAfterSteps] = 0;
     },
     kNone},
    {"entry: 30 plus half Epsilon",
     [](Inputs& in) {
       BuyAt(in, 30);
       in.order[ProfitPoints] = 30 + 0.5 * kEps;
       in.params[TrailAfterSteps] = 0;
     },
     kNone},
    {"entry: 30 plus twice Epsilon passes, trails at 100.195",
     [](Inputs& in) {
       // Past the entry test, the step stop 100.20 lies just the gap behind 100.30 and is not
       // clear, so the stop trails at 100.30 - 0.105 = 100.195.
       BuyAt(in, 30);
       in.order[ProfitPoints] = 30 + 2 * kEps;
       in.params[TrailAfterSteps] = 0;
     },
     Modify(100.195, 101.00)},
    {"gap 0, profit 40: step stop on the price, trail half a point behind",
     [](Inputs& in) {
       // With no gap the step stop 100.40 falls on the price itself. The distance must be more
       // than the gap, so the half point of the trailing stop is what keeps them apart.
       BuyAt(in, 40);
       in.params[StopGapPoints] = 0;
     },
     Modify(100.395, 101.00)},
    {"sell, Ask 99.47, profit 53",
     [](Inputs& in) {
       // The mirror of the first row: a sell is measured by Ask, its stop goes 40 points below the
       // open price and its target 100 below.
       StepBase(in);
       in.order[OrderType] = 1;
       in.order[Ask] = 99.47;
       in.order[Bid] = 99.45;
       in.order[ProfitPoints] = 53;
     },
     Modify(99.60, 99.00)},
    {"sell, Ask 99.53, profit 47, stop 99.70, target 99.00: trails, target pushed",
     [](Inputs& in) {
       // The step stop 99.60 is 7 points above Ask, inside the gap, so the stop trails at 99.53 +
       // 0.105 = 99.635. That improves on 99.70, and the target moves down by 1.00.
       StepBase(in);
       in.order[OrderType] = 1;
       in.order[Ask] = 99.53;
       in.order[Bid] = 99.51;
       in.order[ProfitPoints] = 47;
       in.order[StopLoss] = 99.70;
       in.order[TakeProfit] = 99.00;
     },
     Modify(99.635, 98.00)},
    {"sell, stop 99.61 is less than a point above the step stop 99.60",
     [](Inputs& in) {
       StepBase(in);
       in.order[OrderType] = 1;
       in.order[Ask] = 99.47;
       in.order[ProfitPoints] = 53;
       // Half a point from the step stop. For a sell an improvement is a lower stop, and it too
       // must be a full point.
       in.order[StopLoss] = 99.605;
     },
     kNone},
    {"sell, stop 99.61 is exactly one point above the step stop",
     [](Inputs& in) {
       StepBase(in);
       in.order[OrderType] = 1;
       in.order[Ask] = 99.47;
       in.order[ProfitPoints] = 53;
       // Exactly one point from 99.60, so the move is accepted, as it is for a buy at 100.39.
       in.order[StopLoss] = 99.61;
     },
     Modify(99.60, 99.00)},
    {"profit NaN", [](Inputs& in) { BuyAt(in, kNaN); }, kNone},
    {"StopGapPoints NaN",
     [](Inputs& in) {
       // A NaN setting makes the comparisons that use it false, and the outcome has to be no
       // action rather than NaN prices.
       BuyAt(in, 53);
       in.params[StopGapPoints] = kNaN;
     },
     kNone},
    {"StepPoints NaN",
     [](Inputs& in) {
       BuyAt(in, 53);
       in.params[StepPoints] = kNaN;
     },
     kNone},
    {"StepPoints 0: saturated step count, stop at the open price",
     [](Inputs& in) {
       // 53 / 0 is infinite, so the step count is held at the int32 maximum; times a step of 0 it
       // adds nothing, which leaves the stop at the open price.
       BuyAt(in, 53);
       in.params[StepPoints] = 0;
     },
     Modify(100.00, 101.00)},
    {"StepPoints 0 with a target: the target is not pushed",
     [](Inputs& in) {
       // Five steps of 0 move the target by nothing, yet it is still a modification, since the
       // order had no stop before.
       BuyAt(in, 53);
       in.params[StepPoints] = 0;
       in.order[TakeProfit] = 101.50;
     },
     Modify(100.00, 101.50)},
    {"profit 1e300: the step count saturates at the int32 maximum",
     [](Inputs& in) {
       // The expected stop is about 429,496,829. SamePrice is relative at that size and allows a
       // difference of about 0.43.
       BuyAt(in, 53);
       in.order[ProfitPoints] = 1e300;
     },
     Modify(100.00 + 2147483647.0 * 20 * 0.01, 101.00)},
};

void RunStepLadder(Runner& r) {
  for (const TripleCase& c : kStepCases) {
    Inputs in;
    c.setup(in);
    r.ExpectTriple("ManageProfit step", c,
                   r.Decide("ManageProfit step", c.name, in, r.exports().ManageProfit));
  }
}

// The host applies every modification before the next call; the stop climbs
// in whole steps, trails within the gap, and refuses moves under a point.
void RunStepLife(Runner& r) {
  struct Row {
    double profit;
    int32_t action;
    double stopAfter;
    double targetAfter;
  };
  // The rows are one order's history and must stay in sequence. At 31 the step stop 100.20 is
  // clear of the gap; at 41 the stop trails at 100.41 - 0.105 = 100.305. At 51 the step stop
  // 100.40 is clear again but gains half a point over 100.395, so nothing moves until 60 trails at
  // 100.495. Each later modification also pushes the target by 1.00.
  const Row rows[] = {
      {25, ActionNone, 0, 0},
      {31, ActionModify, 100.20, 101.00},
      {35, ActionNone, 100.20, 101.00},
      {41, ActionModify, 100.305, 102.00},
      {47, ActionModify, 100.365, 103.00},
      {50, ActionModify, 100.395, 104.00},
      {51, ActionNone, 100.395, 104.00},
      {59, ActionNone, 100.395, 104.00},
      {60, ActionModify, 100.495, 105.00},
      {71, ActionModify, 100.60, 106.00},
      {75, ActionNone, 100.60, 106.00},
  };
  // The order's levels as the host would hold them, carried from row to row. Zero means that none
  // is set yet.
  double stop = 0;
  double target = 0;
  for (const Row& row : rows) {
    char name[64];
    std::snprintf(name, sizeof name, "profit %g", row.profit);
    Inputs in;
    BuyAt(in, row.profit);
    in.order[Ask] = in.order[Bid];
    in.order[StopLoss] = stop;
    in.order[TakeProfit] = target;
    const Triple out = r.Decide("step ladder life", name, in, r.exports().ManageProfit);
    if (out.action == ActionModify) {
      stop = out.stopLoss;
      target = out.takeProfit;
    }
    // kNone carries no levels, so a row without action is expected to answer NoPrice, while
    // stopAfter still says where the order stands.
    const TripleCase expected = {
        name, nullptr, row.action == ActionModify ? Modify(row.stopAfter, row.targetAfter) : kNone};
    r.ExpectTriple("step ladder life", expected, out);
    // Checked on rows without action as well, where the levels must be those of the row before.
    r.Check(SamePrice(stop, row.stopAfter) && SamePrice(target, row.targetAfter),
            "step ladder life", name, "stop or target afterwards");
  }
}

// ---------------------------------------------------------------------------
// ManageProfit, Fibonacci ladder

// A buy at 1.2000 in points of 0.0001, no stop, no gap: the lockable profit
// is the profit itself.
void FibBase(Inputs& in) {
  // StopGapPoints stays 0 and the order has no stop, so the rung depends on ProfitPoints alone.
  // Bid and Ask stay fixed whatever the profit.
  in.flags[UseFibonacci] = 1;
  in.params[PointSize] = 0.0001;
  in.order[OrderType] = 0;
  in.order[OpenPrice] = 1.2000;
  in.order[Bid] = 1.2100;
  in.order[Ask] = 1.2101;
}

void FibLockable(Inputs& in, double lockable) {
  FibBase(in);
  in.order[ProfitPoints] = lockable;
}

void RunFibonacciRungs(Runner& r) {
  // The test has its own list of rungs, so a rung changed in the library shows up as a failure
  // here.
  const int32_t rungs[] = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};
  // Just above each rung it is reached; on the next rung, or half an Epsilon
  // under it, the next one is; more than Epsilon under it, not yet.
  for (int i = 0; i + 1 < 13; ++i) {
    // The pairs run from 3 and 5 to 610 and 987. The last number closes the ladder: at 987 or
    // beyond there is no rung to take.
    const double rung = rungs[i];
    const double next = rungs[i + 1];
    struct Probe {
      const char* what;
      double lockable;
      double reached;
    };
    // For rung 13, with 21 next, the probes are 13.5 and 20.999999, which take 13, then
    // 20.999999995 and 21, which take 21. In the last pair a reached value of 0 stands for no
    // action.
    const Probe probes[] = {
        {"past the rung", rung + 0.5, rung},
        {"more than Epsilon below the next rung", next - 1e-6, rung},
        {"half an Epsilon below the next rung", next - 0.5 * kEps, i + 2 < 13 ? next : 0},
        {"on the next rung", next, i + 2 < 13 ? next : 0},
    };
    for (const Probe& p : probes) {
      char name[96];
      std::snprintf(name, sizeof name, "rung %g, %s (%.9g)", rung, p.what, p.lockable);
      Inputs in;
      FibLockable(in, p.lockable);
      // The stop goes to the rung and the target five times as far: rung 13 gives 1.2013 and
      // 1.2065.
      const TripleCase c = {
          name, nullptr,
          p.reached == 0 ? kNone : Modify(1.2 + p.reached * 0.0001, 1.2 + 5 * p.reached * 0.0001)};
      r.ExpectTriple("ManageProfit fibonacci", c,
                     r.Decide("ManageProfit fibonacci", name, in, r.exports().ManageProfit));
    }
  }
}

// The ladder starts more strictly than it climbs. The first rung needs a lockable profit more than
// Epsilon above 3, so 3 itself and 3 plus half an Epsilon give nothing, whereas a higher rung
// already counts from half an Epsilon below.
constexpr TripleCase kFibCases[] = {
    {"buy, profit 20, gap 2: lockable 18 takes rung 13",
     [](Inputs& in) {
       // 20 less the gap of 2 is 18, which lies between the rungs 13 and 21, so 13 is taken.
       FibLockable(in, 20);
       in.params[StopGapPoints] = 2;
     },
     Modify(1.2013, 1.2065)},
    {"sell, profit 20, gap 2",
     [](Inputs& in) {
       // The same rung below the open price: 1.2000 - 0.0013 for the stop and 1.2000 - 0.0065 for
       // the target.
       FibLockable(in, 20);
       in.params[StopGapPoints] = 2;
       in.order[OrderType] = 1;
     },
     Modify(1.1987, 1.1935)},
    {"lockable exactly 3", [](Inputs& in) { FibLockable(in, 3); }, kNone},
    {"lockable 3 plus half Epsilon", [](Inputs& in) { FibLockable(in, 3 + 0.5 * kEps); }, kNone},
    {"lockable 3 plus 1.5 Epsilon", [](Inputs& in) { FibLockable(in, 3 + 1.5 * kEps); },
     Modify(1.2003, 1.2015)},
    {"lockable 3.5", [](Inputs& in) { FibLockable(in, 3.5); }, Modify(1.2003, 1.2015)},
    {"lockable 4.99999", [](Inputs& in) { FibLockable(in, 4.99999); }, Modify(1.2003, 1.2015)},
    {"lockable 986.5", [](Inputs& in) { FibLockable(in, 986.5); }, Modify(1.2610, 1.5050)},
    {"lockable 987", [](Inputs& in) { FibLockable(in, 987); }, kNone},
    {"lockable 5000", [](Inputs& in) { FibLockable(in, 5000); }, kNone},
    {"lockable +inf", [](Inputs& in) { FibLockable(in, kInf); }, kNone},
    {"profit NaN", [](Inputs& in) { FibLockable(in, kNaN); }, kNone},
    {"gap NaN",
     [](Inputs& in) {
       FibLockable(in, 20);
       in.params[StopGapPoints] = kNaN;
     },
     kNone},
    {"gap 0, profit 8 takes rung 8", [](Inputs& in) { FibLockable(in, 8); },
     Modify(1.2008, 1.2040)},
    {"stop one point below the candidate is moved",
     [](Inputs& in) {
       // The candidate is 1.2013, one point better, and that is enough to move the stop.
       FibLockable(in, 16);
       in.order[StopLoss] = 1.2012;
     },
     Modify(1.2013, 1.2065)},
    {"stop at the candidate",
     [](Inputs& in) {
       // No gain, so no modification, even though the order has no target.
       FibLockable(in, 16);
       in.order[StopLoss] = 1.2013;
     },
     kNone},
    {"stop above the candidate is never lowered",
     [](Inputs& in) {
       FibLockable(in, 16);
       in.order[StopLoss] = 1.2021;
     },
     kNone},
    {"sell, stop already below the candidate is never raised",
     [](Inputs& in) {
       // For a sell a lower stop locks in more: 1.1980 already beats the candidate 1.1987.
       FibLockable(in, 16);
       in.order[OrderType] = 1;
       in.order[StopLoss] = 1.1980;
     },
     kNone},
    {"a farther target is replaced",
     [](Inputs& in) {
       // The target follows from the rung, 5 * 3 points, even when that brings it nearer. The step
       // ladder would push the existing one outward instead.
       FibLockable(in, 4);
       in.order[TakeProfit] = 1.2050;
     },
     Modify(1.2003, 1.2015)},
    {"UseFibonacci -1, UseTrailing off",
     [](Inputs& in) {
       // The Fibonacci ladder does not depend on UseTrailing, and -1 switches it on as 1 does.
       FibLockable(in, 18);
       in.flags[UseFibonacci] = -1;
       in.flags[UseTrailing] = 0;
     },
     Modify(1.2013, 1.2065)},
    {"UseFibonacci 7, UseTrailing on",
     [](Inputs& in) {
       // With both flags on, the answer is still the Fibonacci one.
       FibLockable(in, 18);
       in.flags[UseFibonacci] = 7;
       in.flags[UseTrailing] = 1;
     },
     Modify(1.2013, 1.2065)},
    {"Bid, Ask and TakeProfit play no part",
     [](Inputs& in) {
       // NaN in all three would reach the prices or the comparisons if the ladder used them.
       FibLockable(in, 18);
       in.order[Bid] = kNaN;
       in.order[Ask] = kNaN;
       in.order[TakeProfit] = kNaN;
     },
     Modify(1.2013, 1.2065)},
};

void RunFibonacci(Runner& r) {
  for (const TripleCase& c : kFibCases) {
    Inputs in;
    c.setup(in);
    r.ExpectTriple("ManageProfit fibonacci", c,
                   r.Decide("ManageProfit fibonacci", c.name, in, r.exports().ManageProfit));
  }
  RunFibonacciRungs(r);
}

// ---------------------------------------------------------------------------
// StealthMode

// A buy at 1.2000 in points of 0.0001: stop 30 and target 60 points out,
// closed at a loss of 20.
void StealthBase(Inputs& in, double profit) {
  // Bid and Ask stay 0 because the rule goes by the reported ProfitPoints. The levels of the buy
  // are 1.2000 - 0.0030 = 1.1970 and 1.2000 + 0.0060 = 1.2060.
  in.flags[UseStealth] = 1;
  in.params[PointSize] = 0.0001;
  in.params[StopLossPoints] = 30;
  in.params[TakeProfitPoints] = 60;
  in.params[MaxLossPoints] = 20;
  in.order[OrderType] = 0;
  in.order[OpenPrice] = 1.2000;
  in.order[ProfitPoints] = profit;
}

// The rows follow the order of the rule's tests: the flag, a real loss, the loss limit, and last
// the levels in place. A loss of exactly Epsilon counts as a loss, and one within Epsilon of the
// limit counts as having reached it.
constexpr TripleCase kStealthCases[] = {
    {"UseStealth 0, far beyond the loss limit",
     [](Inputs& in) {
       // A loss of 100 is far past the limit of 20, so the flag alone prevents the close.
       StealthBase(in, -100);
       in.flags[UseStealth] = 0;
     },
     kNone},
    {"UseStealth -1 enables",
     [](Inputs& in) {
       StealthBase(in, -5);
       in.flags[UseStealth] = -1;
     },
     Modify(1.1970, 1.2060)},
    {"break-even", [](Inputs& in) { StealthBase(in, 0); }, kNone},
    {"half Epsilon of profit", [](Inputs& in) { StealthBase(in, 0.5 * kEps); }, kNone},
    {"half Epsilon of loss", [](Inputs& in) { StealthBase(in, -0.5 * kEps); }, kNone},
    {"exactly Epsilon of loss", [](Inputs& in) { StealthBase(in, -kEps); }, Modify(1.1970, 1.2060)},
    {"in profit", [](Inputs& in) { StealthBase(in, 25); }, kNone},
    {"profit NaN", [](Inputs& in) { StealthBase(in, kNaN); }, kNone},
    {"loss 5, no levels", [](Inputs& in) { StealthBase(in, -5); }, Modify(1.1970, 1.2060)},
    {"sell, loss 5",
     [](Inputs& in) {
       // A sell has its stop above the open price and its target below, at the same distances.
       StealthBase(in, -5);
       in.order[OrderType] = 1;
     },
     Modify(1.2030, 1.1940)},
    {"loss 5, both levels in place",
     [](Inputs& in) {
       // Subtracting decimal prices leaves tiny rounding errors, which the tolerance has to
       // absorb, or each call would ask for the same levels again.
       StealthBase(in, -5);
       in.order[StopLoss] = 1.1970;
       in.order[TakeProfit] = 1.2060;
     },
     kNone},
    {"loss 5, stop at the right distance on the profit side",
     [](Inputs& in) {
       // 1.2030 is also 30 points from the open price, and the distance is taken without sign, so
       // the stop is left alone.
       StealthBase(in, -5);
       in.order[StopLoss] = 1.2030;
       in.order[TakeProfit] = 1.2060;
     },
     kNone},
    {"loss 5, stop in place but no target",
     [](Inputs& in) {
       // The missing target is 0, a distance of 1.2 instead of 0.0060. Both levels are sent, so
       // the stop is repeated unchanged.
       StealthBase(in, -5);
       in.order[StopLoss] = 1.1970;
     },
     Modify(1.1970, 1.2060)},
    {"loss 5, stop nearer than configured is moved back out",
     [](Inputs& in) {
       // 25 points instead of 30. Unlike the ladders, stealth mode will also move a stop away from
       // the price.
       StealthBase(in, -5);
       in.order[StopLoss] = 1.1975;
       in.order[TakeProfit] = 1.2060;
     },
     Modify(1.1970, 1.2060)},
    {"loss exactly the limit", [](Inputs& in) { StealthBase(in, -20); }, kClose},
    {"loss half an Epsilon short of the limit",
     [](Inputs& in) { StealthBase(in, -20 + 0.5 * kEps); }, kClose},
    {"loss 1.5 Epsilon short of the limit", [](Inputs& in) { StealthBase(in, -20 + 1.5 * kEps); },
     Modify(1.1970, 1.2060)},
    {"loss 19.99", [](Inputs& in) { StealthBase(in, -19.99); }, Modify(1.1970, 1.2060)},
    {"loss 35 with levels in place",
     [](Inputs& in) {
       // The limit is tested before the levels, so correct levels do not hold back the close.
       StealthBase(in, -35);
       in.order[StopLoss] = 1.1970;
       in.order[TakeProfit] = 1.2060;
     },
     kClose},
    {"MaxLossPoints 0 closes every loss",
     [](Inputs& in) {
       // With a limit of 0 the smallest loss that counts, one Epsilon, is already at the limit.
       StealthBase(in, -kEps);
       in.params[MaxLossPoints] = 0;
     },
     kClose},
    {"MaxLossPoints NaN never closes",
     [](Inputs& in) {
       // No loss compares as past a NaN limit, so even 35 points go on to the levels.
       StealthBase(in, -35);
       in.params[MaxLossPoints] = kNaN;
     },
     Modify(1.1970, 1.2060)},
    {"loss -inf closes", [](Inputs& in) { StealthBase(in, -kInf); }, kClose},
    {"PointSize NaN: levels never in place, prices NaN",
     [](Inputs& in) {
       // A NaN distance is not near zero, so the levels count as out of place and the prices
       // computed from the point size come out as NaN.
       StealthBase(in, -5);
       in.params[PointSize] = kNaN;
       in.order[StopLoss] = 1.1970;
       in.order[TakeProfit] = 1.2060;
     },
     Modify(kNaN, kNaN)},
};

void RunStealth(Runner& r) {
  for (const TripleCase& c : kStealthCases) {
    Inputs in;
    c.setup(in);
    r.ExpectTriple("StealthMode", c, r.Decide("StealthMode", c.name, in, r.exports().StealthMode));
  }
}

// ---------------------------------------------------------------------------
// SafeMode

constexpr int32_t kOpened = 1000000;
constexpr int32_t kHour = 3600;

// A buy at 1.2000 opened at 1,000,000 s without a stop: stall exit after 4
// hours, loss exit after 8 hours within 20 points; rung thresholds 3.002 and
// 10.002.
void SafeBase(Inputs& in, double profit) {
  // StopLoss stays 0, so IsSafe answers 0 and the two exits decide. UseFibonacci is on because the
  // stall exit does nothing without it.
  in.flags[UseSafe] = 1;
  in.flags[UseFibonacci] = 1;
  in.params[StepPoints] = 10;
  in.params[StallExitHours] = 4;
  in.params[LossExitHours] = 8;
  in.params[LossExitPoints] = 20;
  in.params[PointSize] = 0.0001;
  in.params[StopGapPoints] = 20;
  in.order[OrderType] = 0;
  in.order[OpenPrice] = 1.2000;
  in.order[OpenTime] = kOpened;
  in.order[ProfitPoints] = profit;
}

// Tenths of a point, so that a whole number can be the template argument: 500 stands for a profit
// of 50.0.
template <int Tenths>
void SafeProfit(Inputs& in) {
  SafeBase(in, Tenths / 10.0);
}

// Times are the opening second plus an age. At 4 hours just the stall exit can be due, from 8
// hours the loss exit as well, so a row's age shows which of the two it tests.
constexpr CodeCase kSafeCases[] = {
    {"UseSafe 0 at 100 hours, loss 5",
     [](Inputs& in) {
       SafeBase(in, -5);
       in.flags[UseSafe] = 0;
     },
     kOpened + 100 * kHour, ActionNone},
    {"UseSafe -1 enables",
     [](Inputs& in) {
       SafeBase(in, -5);
       in.flags[UseSafe] = -1;
     },
     kOpened + 8 * kHour, ActionClose},
    {"stop locked above the open price is exempt",
     [](Inputs& in) {
       // Both exits are due at 100 hours, but the stop is above the open price of a buy, so IsSafe
       // exempts the order.
       SafeBase(in, 0);
       in.order[StopLoss] = 1.2020;
     },
     kOpened + 100 * kHour, ActionNone},
    {"stop below the open price is judged",
     [](Inputs& in) {
       // A stop is set, but on the losing side, so it gives no exemption.
       SafeBase(in, 0);
       in.order[StopLoss] = 1.1980;
     },
     kOpened + 100 * kHour, ActionClose},
    {"type 2 is not exempt",
     [](Inputs& in) {
       // OrderPrice treats type 2 as a sell, and for a sell this stop would lock in a profit.
       // IsSafe does not accept the type, so the order is closed; the next row differs just in its
       // type.
       SafeBase(in, -5);
       in.order[OrderType] = 2;
       in.order[StopLoss] = 1.1980;
     },
     kOpened + 8 * kHour, ActionClose},
    {"type 1 with the stop below the open is exempt",
     [](Inputs& in) {
       SafeBase(in, -5);
       in.order[OrderType] = 1;
       in.order[StopLoss] = 1.1980;
     },
     kOpened + 8 * kHour, ActionNone},
    {"8 hours, loss exactly the allowance", [](Inputs& in) { SafeBase(in, -20); },
     kOpened + 8 * kHour, ActionClose},
    {"8 hours, loss past the allowance by 5e-9", [](Inputs& in) { SafeBase(in, -20 - 5e-9); },
     kOpened + 8 * kHour, ActionClose},
    {"8 hours, loss past the allowance by 1.5e-8", [](Inputs& in) { SafeBase(in, -20 - 1.5e-8); },
     kOpened + 8 * kHour, ActionNone},
    {"8 hours, loss 20.0001", [](Inputs& in) { SafeBase(in, -20.0001); }, kOpened + 8 * kHour,
     ActionNone},
    {"8 hours, profit 50: the loss exit closes profits too", SafeProfit<500>, kOpened + 8 * kHour,
     ActionClose},
    {"8 hours less a second, loss 5", [](Inputs& in) { SafeBase(in, -5); }, kOpened + 8 * kHour - 1,
     ActionNone},
    {"8 hours less a second, profit 50", SafeProfit<500>, kOpened + 8 * kHour - 1, ActionNone},
    {"age 5e-9 s short of 8 hours",
     [](Inputs& in) {
       // The age falls short of 28,800 seconds by half an Epsilon and still counts as reached.
       // Near 1,000,000 doubles are about 1.2e-10 apart, so the offset is not lost.
       SafeBase(in, -5);
       in.order[OpenTime] = kOpened + 5e-9;
     },
     kOpened + 8 * kHour, ActionClose},
    {"age 1.5e-8 s short of 8 hours",
     [](Inputs& in) {
       // 1.5 Epsilon short is outside the tolerance, so the order is still too young.
       SafeBase(in, -5);
       in.order[OpenTime] = kOpened + 1.5e-8;
     },
     kOpened + 8 * kHour, ActionNone},
    {"4 hours, profit 0", SafeProfit<0>, kOpened + 4 * kHour, ActionClose},
    {"4 hours less a second, profit 0", SafeProfit<0>, kOpened + 4 * kHour - 1, ActionNone},
    {"4 hours, profit -5e-9 counts as no loss", [](Inputs& in) { SafeBase(in, -5e-9); },
     kOpened + 4 * kHour, ActionClose},
    {"4 hours, profit -1.5e-8 is a loss", [](Inputs& in) { SafeBase(in, -1.5e-8); },
     kOpened + 4 * kHour, ActionNone},
    {"4 hours, profit 3.002", [](Inputs& in) { SafeBase(in, 3.002); }, kOpened + 4 * kHour,
     ActionClose},
    {"4 hours, profit 10", SafeProfit<100>, kOpened + 4 * kHour, ActionClose},
    {"4 hours, profit 10.002", [](Inputs& in) { SafeBase(in, 10.002); }, kOpened + 4 * kHour,
     ActionClose},
    {"4 hours, profit 10.002 plus 5e-9", [](Inputs& in) { SafeBase(in, 10.002 + 5e-9); },
     kOpened + 4 * kHour, ActionClose},
    {"4 hours, profit 10.0021", [](Inputs& in) { SafeBase(in, 10.0021); }, kOpened + 4 * kHour,
     ActionNone},
    {"4 hours, profit 15: thresholds use the gap as a price", SafeProfit<150>, kOpened + 4 * kHour,
     ActionNone},
    {"4 hours, profit 25", SafeProfit<250>, kOpened + 4 * kHour, ActionNone},
    {"PointSize 1: thresholds 23 and 30, profit 25",
     [](Inputs& in) {
       // The gap as a price is now 20 * 1 = 20, so the thresholds become 20 + 3 and 20 + 10; 25 is
       // past the first but within the second.
       SafeBase(in, 25);
       in.params[PointSize] = 1;
     },
     kOpened + 4 * kHour, ActionClose},
    {"UseFibonacci 0, 4 hours, profit 0",
     [](Inputs& in) {
       // Without the flag the stall exit is off, and the loss exit is not due until 8 hours.
       SafeBase(in, 0);
       in.flags[UseFibonacci] = 0;
     },
     kOpened + 4 * kHour, ActionNone},
    {"UseFibonacci 0, 5 hours, profit 1",
     [](Inputs& in) {
       SafeBase(in, 1);
       in.flags[UseFibonacci] = 0;
     },
     kOpened + 5 * kHour, ActionNone},
    {"UseFibonacci 0, 100 hours: the loss exit still closes",
     [](Inputs& in) {
       // The flag governs the stall exit alone; the loss exit does not look at it.
       SafeBase(in, 0);
       in.flags[UseFibonacci] = 0;
     },
     kOpened + 100 * kHour, ActionClose},
    {"UseFibonacci -1 acts like 1",
     [](Inputs& in) {
       SafeBase(in, 0);
       in.flags[UseFibonacci] = -1;
     },
     kOpened + 4 * kHour, ActionClose},
    {"StepPoints 2, profit 3: the first threshold governs",
     [](Inputs& in) {
       // The thresholds are 0.002 + 3 = 3.002 and 0.002 + 2 = 2.002. Passing either test is
       // enough, so the higher one decides.
       SafeBase(in, 3);
       in.params[StepPoints] = 2;
     },
     kOpened + 4 * kHour, ActionClose},
    {"StepPoints 2, profit 3.0021",
     [](Inputs& in) {
       // Just past the higher threshold, 3.002, so neither test passes.
       SafeBase(in, 3.0021);
       in.params[StepPoints] = 2;
     },
     kOpened + 4 * kHour, ActionNone},
    {"StepPoints 0, profit 2",
     [](Inputs& in) {
       SafeBase(in, 2);
       in.params[StepPoints] = 0;
     },
     kOpened + 4 * kHour, ActionClose},
    {"negative age", SafeProfit<0>, kOpened - 10, ActionNone},
    {"LossExitHours 0, age 0, loss 5",
     [](Inputs& in) {
       // An age equal to the limit is old enough, also when both are 0.
       SafeBase(in, -5);
       in.params[LossExitHours] = 0;
     },
     kOpened, ActionClose},
    {"LossExitHours 0, one second before opening",
     [](Inputs& in) {
       // The age is -1 and is not raised to 0, so it stays below a limit of 0.
       SafeBase(in, -5);
       in.params[LossExitHours] = 0;
     },
     kOpened - 1, ActionNone},
    {"LossExitPoints -5: profit 3 passes to the stall exit",
     [](Inputs& in) {
       // A negative allowance becomes a minimum profit: the loss exit asks for 5 points and
       // refuses 3. The order then reaches the stall exit, where 3 is within 3.002.
       SafeBase(in, 3);
       in.params[LossExitPoints] = -5;
     },
     kOpened + 8 * kHour, ActionClose},
    {"LossExitHours 2 under StallExitHours 4: 3 hours, profit 5",
     [](Inputs& in) {
       // At 3 hours the loss exit is due and the stall exit is not. A profit of 5 is well within
       // the allowance, so the loss exit closes the order.
       SafeBase(in, 5);
       in.params[LossExitHours] = 2;
     },
     kOpened + 3 * kHour, ActionClose},
    {"profit NaN at 100 hours", [](Inputs& in) { SafeBase(in, kNaN); }, kOpened + 100 * kHour,
     ActionNone},
    {"OpenTime NaN",
     [](Inputs& in) {
       // The age is NaN, so it reaches neither limit.
       SafeBase(in, 0);
       in.order[OpenTime] = kNaN;
     },
     kOpened + 100 * kHour, ActionNone},
    {"StallExitHours NaN",
     [](Inputs& in) {
       SafeBase(in, 0);
       in.params[StallExitHours] = kNaN;
     },
     kOpened + 5 * kHour, ActionNone},
    {"StallExitHours NaN after the loss exit",
     [](Inputs& in) {
       // The loss exit is tested first and closes the order before the NaN limit matters.
       SafeBase(in, 0);
       in.params[StallExitHours] = kNaN;
     },
     kOpened + 8 * kHour, ActionClose},
    {"LossExitHours NaN: the stall exit decides",
     [](Inputs& in) {
       // The loss exit cannot come due, but a profit of 1 is under 3.002 and the stall exit
       // closes.
       SafeBase(in, 1);
       in.params[LossExitHours] = kNaN;
     },
     kOpened + 100 * kHour, ActionClose},
    {"LossExitPoints NaN, loss 5: neither exit",
     [](Inputs& in) {
       // The NaN allowance rules out the loss exit, and the stall exit does not take a losing
       // order.
       SafeBase(in, -5);
       in.params[LossExitPoints] = kNaN;
     },
     kOpened + 100 * kHour, ActionNone},
    {"PointSize NaN: no rung check closes",
     [](Inputs& in) {
       // The point size enters both thresholds through the gap, so both become NaN and neither
       // comparison holds.
       SafeBase(in, 1);
       in.params[PointSize] = kNaN;
     },
     kOpened + 5 * kHour, ActionNone},
    {"StepPoints NaN: the first rung check still closes",
     [](Inputs& in) {
       // StepPoints enters the second threshold alone. The first is still 3.002, and a profit of 1
       // is within it.
       SafeBase(in, 1);
       in.params[StepPoints] = kNaN;
     },
     kOpened + 5 * kHour, ActionClose},
    {"StepPoints NaN: nothing above the first threshold",
     [](Inputs& in) {
       // 5 is over the first threshold and the second is NaN, so nothing closes the order.
       SafeBase(in, 5);
       in.params[StepPoints] = kNaN;
     },
     kOpened + 5 * kHour, ActionNone},
    // From 2^26 s on, one bit of the limit is more than Epsilon. 18641.46
    // hours times 60 times 60 is 67,109,256 s less 2^-26; times 3600 it would
    // be 67,109,256 s, and an age exactly at the limit would fall short.
    {"a limit past 2^26 s, age exactly at it",
     [](Inputs& in) {
       SafeBase(in, 0);
       in.params[LossExitHours] = 18641.46;
       // Puts the stall exit out of reach, so the close can come from the loss exit alone.
       in.params[StallExitHours] = 1e9;
       // 2^-26 seconds. Doubles of this size are 2^-26 apart, so the age, 67,109,256 less this, is
       // exact and equals the limit.
       in.order[OpenTime] = 1.0 / 67108864.0;
     },
     67109256, ActionClose},
};

void RunSafe(Runner& r) {
  for (const CodeCase& c : kSafeCases) {
    Inputs in;
    c.setup(in);
    // SafeMode returns its code and has no outputs to poison, so Observe is used directly instead
    // of Decide.
    const auto code = r.Observe<int32_t>(
        "SafeMode", c.name, in,
        [&](const Inputs& a) {
          return r.exports().SafeMode(a.flags, a.params, a.order, c.currentTime);
        },
        SameInt);
    char what[96];
    std::snprintf(what, sizeof what, "got %s, expected %s", ActionName(code),
                  ActionName(c.expected));
    r.Check(code == c.expected, "SafeMode", c.name, what);
  }
}

}  // namespace

// Runs the tables one after another on a single Runner, so the result holds the totals of them
// all. The tables share no inputs, so their order affects just the order of the failure lines.
// Judging the result is left to the caller.
ConformanceResult RunConformance(const tarnvex::support::Exports& exports, std::FILE* out) {
  Runner runner(exports, out);
  RunOrderPrice(runner);
  RunCalcProfit(runner);
  RunIsSafe(runner);
  RunStepLadder(runner);
  RunStepLife(runner);
  RunFibonacci(runner);
  RunStealth(runner);
  RunSafe(runner);
  return runner.result();
}
