// Writes the answers of the six exports over a fixed, seeded set of
// generated inputs, every result as the hex digits of its bits, so that the
// files of different builds (Linux, 32-bit and 64-bit Windows) can be
// compared byte for byte.
//
//   tarnvex-equality-answers OUTPUT [CASES_PER_EXPORT [--with-inputs]]
//
// --with-inputs puts each case's inputs, in hex, before its answers.
// The library is loaded by its name, as a host does. The inputs aim at the
// decisions' thresholds: values exactly at, one Epsilon from and one step of
// the last bit beside each limit, together with NaN, the infinities, huge
// and tiny values, PointSize 0 and 1, and odd OrderType values. The
// generator uses only integer operations and the basic IEEE operations on
// doubles, which every build computes alike, and each export's section
// starts with a hash of its inputs so that a difference in the inputs is
// told apart from one in the answers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bits.h"
#include "exports.h"
#include "tarnvex.h"

namespace {

using namespace tarnvex;
using support::Bits;
using support::FromBits;

// ---- bits -----------------------------------------------------------------

// The double `steps` representable values above x (below for a negative
// count), through zero and up to the infinities. NaN and the infinities stay
// as they are: stepping past an infinity would make a signalling NaN, which
// a 32-bit build cannot hand back unchanged (a double result travels
// through the x87 register stack, and loading it there quiets it).
double Ulps(double x, int steps) {
  if (x != x || x - x != 0) {  // NaN and the infinities stay as they are
    return x;
  }
  for (; steps > 0; --steps) {
    if (x == 0) {
      x = FromBits(1);
    } else if (x > 0) {
      x = FromBits(Bits(x) + 1);
    } else {
      x = FromBits(Bits(x) - 1);
    }
  }
  for (; steps < 0; ++steps) {
    if (x == 0) {
      x = -FromBits(1);
    } else if (x > 0) {
      x = FromBits(Bits(x) - 1);
    } else {
      x = FromBits(Bits(x) + 1);
    }
  }
  return x;
}

// ---- generator ------------------------------------------------------------

// splitmix64: a fixed sequence from a fixed seed on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  T Pick(const T (&table)[N]) {
    return table[Below(static_cast<std::uint32_t>(N))];
  }
  // An integer in [low, high] as a double, plus with `percent` chance the
  // fraction `fraction`. One draw per call and one call per statement: the
  // order in which C++ evaluates operands is unspecified, and every build
  // must draw the same numbers in the same order.
  double Whole(int low, int high) {
    return static_cast<double>(low +
                               static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1))));
  }
  double WholeWithFraction(int low, int high, std::uint32_t percent, double fraction) {
    const double whole = Whole(low, high);
    return Chance(percent) ? whole + fraction : whole;
  }

 private:
  std::uint64_t state_;
};

constexpr double kNaN = FromBits(0x7FF8000000000000u);
constexpr double kNegativeNaN = FromBits(0xFFF8000000000000u);
constexpr double kPayloadNaN = FromBits(0x7FF80000DEADBEEFu);
constexpr double kInfinity = FromBits(0x7FF0000000000000u);
constexpr double kHuge = FromBits(0x7FEFFFFFFFFFFFFFu);  // the largest double
constexpr double kTiny = FromBits(0x0000000000000001u);  // the smallest subnormal
constexpr double kNormalMin = FromBits(0x0010000000000000u);

constexpr double kOddValues[] = {kNaN,         kNegativeNaN, kPayloadNaN, kInfinity, -kInfinity,
                                 kHuge,        -kHuge,       kTiny,       -kTiny,    kNormalMin,
                                 0.0,          -0.0,         1e300,       -1e300,    1e-300,
                                 2147483648.0, 4294967296.0};

// A value at, or just beside, a threshold: exactly on it, one Epsilon to
// either side, and the neighbouring doubles of each.
double Near(Random& r, double threshold) {
  switch (r.Below(12)) {
    case 0:
    case 1:
      return threshold;
    case 2:
      return threshold + Epsilon;
    case 3:
      return threshold - Epsilon;
    case 4:
      return Ulps(threshold + Epsilon, 1);
    case 5:
      return Ulps(threshold + Epsilon, -1);
    case 6:
      return Ulps(threshold - Epsilon, 1);
    case 7:
      return Ulps(threshold - Epsilon, -1);
    case 8:
      return Ulps(threshold, 1);
    case 9:
      return Ulps(threshold, -1);
    case 10:
      return threshold + static_cast<double>(r.Below(2001)) * 1e-11 - 1e-8;
    default:
      return threshold + r.Whole(-3, 3);
  }
}

const double kPointSizes[] = {0.0001, 0.00001, 0.01, 0.001,   1.0,    0.0,
                              0.5,    1e-8,    0.25, -0.0001, 0x1p-31};
const double kOpenPrices[] = {1.1, 1.23456, 0.6789,  110.25, 4020.5,
                              1.0, 0.0001,  35000.0, 1e-3,   0x1p-28};
const double kOrderTypes[] = {
    0.0,          1.0,           -0.0,          0.5,           0.999999,     -0.999999,
    1.5,          2.0,           -1.0,          5.0,           2147483647.0, 2147483647.5,
    2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0, 1e10,         -1e10};

double OrderTypeValue(Random& r) {
  if (r.Chance(70)) {
    return r.Chance(50) ? 0.0 : 1.0;
  }
  return r.Pick(kOrderTypes);
}

double Direction(double orderType) {
  // Only for placing prices on a side; the library decides for itself.
  return orderType > -1.0 && orderType < 1.0 ? 1.0 : -1.0;
}

std::int32_t Flag(Random& r) {
  const std::int32_t flags[] = {0, 0, 1, 1, -1, 2, 0x7FFFFFFF};
  return r.Pick(flags);
}

struct Case {
  std::int32_t modeFlags[ModeFlagsLength];
  double tradeParams[TradeParamsLength];
  double orderSnapshot[OrderSnapshotLength];
  std::int32_t currentTime;
};

// Settings a script might hold, now and then something no script would.
void Settings(Random& r, Case& c) {
  for (std::int32_t& flag : c.modeFlags) {
    flag = Flag(r);
  }
  double* p = c.tradeParams;
  // Among them values below Epsilon with few significant bits: only at such
  // small magnitudes can two doubles lie exactly Epsilon apart, the case
  // every comparison must count as apart.
  const double steps[] = {10, 15, 20, 1, 3, 0.5, 25, 100, 0, 0x1p-30, 0x3p-32};
  p[StepPoints] = r.Pick(steps);
  p[TrailAfterSteps] = r.WholeWithFraction(-1, 6, 10, 0.5);
  p[MaxLossPoints] = r.Chance(10) ? 0x1p-25 : r.Whole(0, 200);
  p[TakeProfitPoints] = r.Whole(0, 300);
  p[StopLossPoints] = r.Whole(0, 200);
  p[StallExitHours] = r.WholeWithFraction(0, 72, 20, 0.25);
  p[LossExitHours] = r.WholeWithFraction(0, 168, 20, 0.5);
  p[LossExitPoints] = r.Chance(10) ? 0x1p-25 : r.Whole(0, 100);
  p[8] = r.Whole(-5, 5);  // never read
  p[PointSize] = r.Pick(kPointSizes);
  const double gaps[] = {0, 5, 10, 2.5, 1, 20, 0x1p-32};
  p[StopGapPoints] = r.Pick(gaps);
}

// An order around its open price, its profit in points and its exit price
// consistent with each other most of the time.
void Order(Random& r, Case& c, double profitPoints) {
  double* s = c.orderSnapshot;
  const double point = c.tradeParams[PointSize];
  s[0] = r.Whole(-3, 3);  // never read
  s[OrderType] = OrderTypeValue(r);
  const double direction = Direction(s[OrderType]);
  s[OpenPrice] = r.Pick(kOpenPrices);
  s[ProfitPoints] = profitPoints;
  const double exit = s[OpenPrice] + direction * profitPoints * point;
  const double spread = r.Whole(0, 30) * point;
  if (direction > 0) {
    s[Bid] = r.Chance(80) ? exit : Near(r, exit);
    s[Ask] = s[Bid] + spread;
  } else {
    s[Ask] = r.Chance(80) ? exit : Near(r, exit);
    s[Bid] = s[Ask] - spread;
  }
  s[OpenTime] = r.Whole(0, 2000000000);
  s[TakeProfit] = 0.0;
  s[StopLoss] = 0.0;
}

// A level (stop or target) of the order: none, nearly none, or some points
// from the open price on either side, sometimes just beside such a level.
double Level(Random& r, const Case& c, double points) {
  const double open = c.orderSnapshot[OpenPrice];
  const double point = c.tradeParams[PointSize];
  switch (r.Below(8)) {
    case 0:
      return 0.0;
    case 1:
      return Near(r, 0.0);
    case 2:
      return open;
    default: {
      const double level = open + points * point;
      return r.Chance(50) ? level : Near(r, level);
    }
  }
}

const double kFibonacci[] = {3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};

// Profits around the ladders' thresholds: steps of StepPoints past the stop
// gap, the Fibonacci rungs, break-even and the losses that close.
double Profit(Random& r, const Case& c) {
  const double* p = c.tradeParams;
  switch (r.Below(7)) {
    case 0:
      return Near(r, p[StopGapPoints] + p[StepPoints]);
    case 1:
      return Near(r, p[StepPoints] * r.Whole(0, 12));
    case 2:
      return Near(r, p[StopGapPoints] + r.Pick(kFibonacci));
    case 3:
      return Near(r, 0.0);
    case 4:
      return Near(r, -p[MaxLossPoints]);
    case 5:
      return Near(r, -p[LossExitPoints]);
    default: {
      const double whole = r.Whole(-300, 1200);
      const auto hundredths = static_cast<double>(r.Below(100));
      return whole + hundredths * 0.01;
    }
  }
}

// The odd values go in last, each slot on its own, so that the generator's
// own arithmetic never meets a NaN: which of two NaN operands an operation
// passes on is up to the compiler's choice of operand order, and the inputs
// must be the same on every build.
void Spoil(Random& r, Case& c) {
  for (int slot = 0; slot < TradeParamsLength; ++slot) {
    if (r.Chance(slot == 8 ? 30 : 2)) {
      c.tradeParams[slot] = r.Pick(kOddValues);
    }
  }
  for (int slot = 0; slot < OrderSnapshotLength; ++slot) {
    if (r.Chance(slot == 0 ? 30 : 2)) {
      c.orderSnapshot[slot] = r.Pick(kOddValues);
    }
  }
}

void Generate(Random& r, Case& c) {
  Settings(r, c);
  Order(r, c, Profit(r, c));
  const double* p = c.tradeParams;
  double* s = c.orderSnapshot;
  const double direction = Direction(s[OrderType]);
  // Stops: none, or the ladders' and stealth mode's own levels, which the
  // library must recognise as in place or as no improvement.
  const double stopPoints[] = {direction * p[StepPoints] * r.Whole(0, 8),
                               direction * r.Pick(kFibonacci),
                               -direction * p[StopLossPoints],
                               direction * p[StopLossPoints],
                               direction * (s[ProfitPoints] - p[StopGapPoints] - 0.5),
                               direction * r.Whole(-50, 50)};
  s[StopLoss] = Level(r, c, r.Pick(stopPoints));
  const double targetPoints[] = {direction * p[TakeProfitPoints], -direction * p[TakeProfitPoints],
                                 direction * 5.0 * r.Pick(kFibonacci), direction * r.Whole(0, 400)};
  s[TakeProfit] = Level(r, c, r.Pick(targetPoints));

  // The clock: ages around both exits, in whole and fractional seconds, and
  // the ends of the int32 range.
  const std::int32_t times[] = {0, 1, 86400, 1700000000, 2147483647, -2147483647 - 1, -1};
  c.currentTime = r.Chance(90) ? static_cast<std::int32_t>(r.Below(2000000000)) : r.Pick(times);
  const auto now = static_cast<double>(c.currentTime);
  switch (r.Below(4)) {
    case 0:
      s[OpenTime] = now - Near(r, p[LossExitHours] * 60.0 * 60.0);
      break;
    case 1:
      s[OpenTime] = now - Near(r, p[StallExitHours] * 60.0 * 60.0);
      break;
    case 2: {
      const double seconds = r.Whole(-3600, 700000);
      const auto quarters = static_cast<double>(r.Below(4));
      s[OpenTime] = now - seconds - quarters * 0.25;
      break;
    }
    default:
      break;
  }
  // Safe mode's rung thresholds add the gap as a price to points.
  if (r.Chance(15)) {
    const double gapPrice = p[StopGapPoints] * p[PointSize];
    s[ProfitPoints] = Near(r, gapPrice + (r.Chance(50) ? 3.0 : p[StepPoints]));
  }
  Spoil(r, c);
}

// ---- output ---------------------------------------------------------------

class Hash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ bytes[i]) * 0x100000001B3u;
    }
  }
  void Add(const Case& c) {
    Add(c.modeFlags, sizeof(c.modeFlags));
    Add(c.tradeParams, sizeof(c.tradeParams));
    Add(c.orderSnapshot, sizeof(c.orderSnapshot));
    Add(&c.currentTime, sizeof(c.currentTime));
  }
  [[nodiscard]] std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325u;
};

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}
  void Hex64(std::uint64_t v) { Hex(v, 16); }
  // A double answer as its bits, but every NaN as "nan": which NaN an
  // operation with NaN operands gives (its sign and payload) depends on the
  // order in which the compiler puts the operands, and a host can only tell
  // that it is not a number. Every other value, the sign of zero included,
  // must match bit for bit.
  void Answer(double v) {
    if (v != v) {
      Text("nan");
    } else {
      Hex64(Bits(v));
    }
  }
  void Hex32(std::uint32_t v) { Hex(v, 8); }
  void Char(char ch) { buffer_.push_back(ch); }
  void Text(const char* text) {
    for (; *text != '\0'; ++text) {
      buffer_.push_back(*text);
    }
  }
  bool Flush() {
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok;
  }

 private:
  void Hex(std::uint64_t v, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      buffer_.push_back("0123456789abcdef"[(v >> shift) & 0xF]);
    }
  }
  std::FILE* file_;
  std::vector<char> buffer_;
};

enum class Export { OrderPrice, CalcProfit, IsSafe, ManageProfit, StealthMode, SafeMode };

constexpr std::uint64_t kSeed = 0x5441524E56455831u;  // fixed for good

void WriteInputs(const Case& c, Writer& out) {
  for (std::int32_t flag : c.modeFlags) {
    out.Hex32(static_cast<std::uint32_t>(flag));
    out.Char(' ');
  }
  for (double value : c.tradeParams) {
    out.Hex64(Bits(value));
    out.Char(' ');
  }
  for (double value : c.orderSnapshot) {
    out.Hex64(Bits(value));
    out.Char(' ');
  }
  out.Hex32(static_cast<std::uint32_t>(c.currentTime));
  out.Text(" : ");
}

bool WriteExport(const support::Exports& e, Export which, long cases, bool withInputs,
                 Writer& out) {
  // Each export has its own stream, so adding one never shifts another's.
  Random r(kSeed + static_cast<std::uint64_t>(which));
  std::vector<Case> inputs(static_cast<std::size_t>(cases));
  Hash hash;
  for (Case& c : inputs) {
    Generate(r, c);
    hash.Add(c);
  }
  out.Text("# ");
  out.Text(support::kExportNames[static_cast<int>(which)]);
  out.Text(" inputs ");
  out.Hex64(hash.Value());
  out.Char('\n');
  for (const Case& c : inputs) {
    if (withInputs) {
      WriteInputs(c, out);
    }
    switch (which) {
      case Export::OrderPrice:
        out.Answer(e.OrderPrice(c.orderSnapshot));
        break;
      case Export::CalcProfit:
        out.Answer(e.CalcProfit(c.tradeParams, c.orderSnapshot));
        break;
      case Export::IsSafe:
        out.Hex32(static_cast<std::uint32_t>(e.IsSafe(c.orderSnapshot)));
        break;
      case Export::SafeMode:
        out.Hex32(static_cast<std::uint32_t>(
            e.SafeMode(c.modeFlags, c.tradeParams, c.orderSnapshot, c.currentTime)));
        break;
      case Export::ManageProfit:
      case Export::StealthMode: {
        // Outputs start as garbage: every path must overwrite them.
        std::int32_t action = 0x55555555;
        double stop = FromBits(0x5555555555555555u);
        double target = stop;
        (which == Export::ManageProfit ? e.ManageProfit : e.StealthMode)(
            c.modeFlags, c.tradeParams, c.orderSnapshot, &action, &stop, &target);
        out.Hex32(static_cast<std::uint32_t>(action));
        out.Char(' ');
        out.Answer(stop);
        out.Char(' ');
        out.Answer(target);
        break;
      }
    }
    out.Char('\n');
  }
  return out.Flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--with-inputs") != 0)) {
    std::fprintf(stderr, "usage: %s OUTPUT [CASES_PER_EXPORT [--with-inputs]]\n", argv[0]);
    return 2;
  }
  const bool withInputs = argc == 4;
  const long cases = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 100000;
  support::Exports e;
  std::string error;
  if (!support::LoadExports(support::LibraryName(), &e, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (cases <= 0) {
    return 1;
  }
  bool ok = true;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  Writer out(file);
  out.Text("# Tarnvex answers, ");
  out.Hex32(static_cast<std::uint32_t>(cases));
  out.Text(" cases per export\n");
  for (int which = 0; which < 6; ++which) {
    ok = WriteExport(e, static_cast<Export>(which), cases, withInputs, out) && ok;
  }
  ok = std::fclose(file) == 0 && ok;
  std::printf("%ld cases per export written to %s\n", cases, argv[1]);
  return ok ? 0 : 1;
}
