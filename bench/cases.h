// Fixed, seeded inputs for the benchmarks: for every export one mix per
// decision path it can take, and one mix of all its paths in shuffled order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exports.h"
#include "tarnvex.h"

namespace tarnvex::bench {

using support::CalcProfitFn;
using support::DecisionFn;
using support::Exports;
using support::IsSafeFn;
using support::LoadExports;
using support::OrderPriceFn;
using support::SafeModeFn;

enum class Export { OrderPrice, CalcProfit, IsSafe, ManageProfit, StealthMode, SafeMode };

inline constexpr Export kAllExports[] = {Export::OrderPrice,  Export::CalcProfit,
                                         Export::IsSafe,      Export::ManageProfit,
                                         Export::StealthMode, Export::SafeMode};

const char* ExportName(Export exportId);

// The arguments of one call of any export.
struct Case {
  int32_t flags[ModeFlagsLength];
  int32_t currentTime;
  double params[TradeParamsLength];
  double snapshot[OrderSnapshotLength];
};

// A small deterministic generator (splitmix64), so that the inputs are the
// same on every machine and standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // Uniform in [low, high).
  double Uniform(double low, double high);
  // Uniform in [low, high].
  int32_t Int(int32_t low, int32_t high);
  bool Coin() { return (Next() & 1) != 0; }

 private:
  uint64_t state_;
};

// Fisher-Yates with the generator above.
void Shuffle(std::vector<Case>* cases, Rng* rng);

// What a call answered, reduced to the outcome a path is known by: the
// action code of the decision exports, IsSafe's answer, 0 or 1 for the Bid
// or the Ask of OrderPrice, the sign of CalcProfit.
int32_t Outcome(const Exports& exports, Export exportId, const Case& c);

struct PathMix {
  Export exportId;
  std::string path;
  int32_t expected;  // the Outcome of every case
  std::vector<Case> cases;
};

// Every decision path of every export, `perPath` cases each.
std::vector<PathMix> BuildPathMixes(std::size_t perPath, uint64_t seed);

// All paths of one export in equal shares, `total` cases, shuffled.
std::vector<Case> BuildMixed(Export exportId, std::size_t total, uint64_t seed);

// Checks that every case of every mix takes the outcome of its path, so
// the mixes measure what they are named after. Returns the names of the
// paths that do not, with a count.
std::vector<std::string> CheckPathMixes(const Exports& exports, const std::vector<PathMix>& mixes);

inline constexpr uint64_t kSeed = 20261222;

}  // namespace tarnvex::bench
