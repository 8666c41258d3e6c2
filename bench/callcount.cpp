// Calls one export over the Mixed inputs of the benchmarks, a given number
// of rounds, for counting instructions under callgrind. Each export has its
// own loop function, so that callgrind can collect inside it alone
// (--toggle-collect=tarnvex_count_<Export>); callgrind.sh diffs two round
// counts so that everything outside the calls cancels.
//
//   tarnvex-callcount LIBRARY EXPORT ROUNDS [PATH]
//
// PATH names one decision path's inputs instead of Mixed, as in the
// benchmark names (ManageProfit StepTrailModify).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cases.h"
#include "exports.h"

using tarnvex::bench::Case;

namespace {
constexpr std::size_t kMixedCases = 4096;
constexpr std::size_t kCasesPerPath = 1024;
}  // namespace

// One round is one call per case. The loops are the same for the library
// and the floor, so both are measured with the same cost of passing the
// arguments and keeping the answer: a store to a volatile, or for the two
// exports that answer through pointers, nothing (the callee's writes to
// memory it was given are seen by the compiler as unknown effects).
#define TARNVEX_COUNT_LOOP(body)                          \
  for (std::size_t round = 0; round < rounds; ++round) {  \
    for (const Case* c = cases; c != cases + size; ++c) { \
      body;                                               \
    }                                                     \
  }

namespace {
volatile double doubleSink = 0.0;
volatile int32_t intSink = 0;
}  // namespace

extern "C" {

__attribute__((noinline)) void tarnvex_count_OrderPrice(const tarnvex::bench::Exports* e,
                                                        const Case* cases, std::size_t size,
                                                        std::size_t rounds) {
  const tarnvex::bench::OrderPriceFn fn = e->OrderPrice;
  TARNVEX_COUNT_LOOP(doubleSink = fn(c->snapshot))
}

__attribute__((noinline)) void tarnvex_count_CalcProfit(const tarnvex::bench::Exports* e,
                                                        const Case* cases, std::size_t size,
                                                        std::size_t rounds) {
  const tarnvex::bench::CalcProfitFn fn = e->CalcProfit;
  TARNVEX_COUNT_LOOP(doubleSink = fn(c->params, c->snapshot))
}

__attribute__((noinline)) void tarnvex_count_IsSafe(const tarnvex::bench::Exports* e,
                                                    const Case* cases, std::size_t size,
                                                    std::size_t rounds) {
  const tarnvex::bench::IsSafeFn fn = e->IsSafe;
  TARNVEX_COUNT_LOOP(intSink = fn(c->snapshot))
}

__attribute__((noinline)) void tarnvex_count_Decision(tarnvex::bench::DecisionFn fn,
                                                      const Case* cases, std::size_t size,
                                                      std::size_t rounds) {
  int32_t action = 0;
  double stop = 0.0;
  double target = 0.0;
  TARNVEX_COUNT_LOOP(fn(c->flags, c->params, c->snapshot, &action, &stop, &target))
  intSink = action;
  doubleSink = stop + target;
}

__attribute__((noinline)) void tarnvex_count_ManageProfit(const tarnvex::bench::Exports* e,
                                                          const Case* cases, std::size_t size,
                                                          std::size_t rounds) {
  tarnvex_count_Decision(e->ManageProfit, cases, size, rounds);
}

__attribute__((noinline)) void tarnvex_count_StealthMode(const tarnvex::bench::Exports* e,
                                                         const Case* cases, std::size_t size,
                                                         std::size_t rounds) {
  tarnvex_count_Decision(e->StealthMode, cases, size, rounds);
}

__attribute__((noinline)) void tarnvex_count_SafeMode(const tarnvex::bench::Exports* e,
                                                      const Case* cases, std::size_t size,
                                                      std::size_t rounds) {
  const tarnvex::bench::SafeModeFn fn = e->SafeMode;
  TARNVEX_COUNT_LOOP(intSink = fn(c->flags, c->params, c->snapshot, c->currentTime))
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace tarnvex::bench;
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: tarnvex-callcount LIBRARY EXPORT ROUNDS [PATH]\n");
    return 2;
  }
  Exports exports;
  std::string error;
  if (!LoadExports(argv[1], &exports, &error)) {
    std::fprintf(stderr, "tarnvex-callcount: %s\n", error.c_str());
    return 1;
  }
  const std::size_t rounds = std::strtoul(argv[3], nullptr, 10);
  using Loop = void (*)(const Exports*, const Case*, std::size_t, std::size_t);
  const struct {
    Export exportId;
    Loop loop;
  } loops[] = {
      {Export::OrderPrice, tarnvex_count_OrderPrice},
      {Export::CalcProfit, tarnvex_count_CalcProfit},
      {Export::IsSafe, tarnvex_count_IsSafe},
      {Export::ManageProfit, tarnvex_count_ManageProfit},
      {Export::StealthMode, tarnvex_count_StealthMode},
      {Export::SafeMode, tarnvex_count_SafeMode},
  };
  for (const auto& entry : loops) {
    if (std::strcmp(argv[2], ExportName(entry.exportId)) == 0) {
      std::vector<Case> cases;
      const std::string path = argc == 5 ? argv[4] : "Mixed";
      if (path == "Mixed") {
        cases = BuildMixed(entry.exportId, kMixedCases, kSeed);
      } else {
        for (PathMix& mix : BuildPathMixes(kCasesPerPath, kSeed)) {
          if (mix.exportId == entry.exportId && mix.path == path) {
            cases = std::move(mix.cases);
          }
        }
        if (cases.empty()) {
          std::fprintf(stderr, "tarnvex-callcount: %s has no path %s\n", argv[2], argv[4]);
          return 2;
        }
      }
      entry.loop(&exports, cases.data(), cases.size(), rounds);
      std::printf("%s: %zu calls\n", argv[2], rounds * cases.size());
      return 0;
    }
  }
  std::fprintf(stderr, "tarnvex-callcount: no export named %s\n", argv[2]);
  return 2;
}
