// Time per call of the six exports, through function pointers resolved by
// name as a host calls them, next to the floor library that only answers
// "no action". Each benchmark cycles through one fixed, seeded mix: one per
// decision path, and Mixed, all paths of the export shuffled together.
//
//   tarnvex-bench [--tarnvex=NAME] [--floor=NAME] [benchmark flags]
//
// NAME is a library file name (searched like any library) or a path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "exports.h"

namespace tarnvex::bench {
namespace {

constexpr std::size_t kCasesPerPath = 1024;
constexpr std::size_t kMixedCases = 4096;

// One iteration is one call; the index wraps round the mix.
void Run(benchmark::State& state, const Exports& exports, Export exportId,
         const std::vector<Case>& cases) {
  const Case* data = cases.data();
  const std::size_t size = cases.size();
  std::size_t i = 0;
  int32_t action = 0;
  double stop = 0.0;
  double target = 0.0;
  switch (exportId) {
    case Export::OrderPrice:
      for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        benchmark::DoNotOptimize(exports.OrderPrice(data[i].snapshot));
        i = i + 1 == size ? 0 : i + 1;
      }
      break;
    case Export::CalcProfit:
      for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        benchmark::DoNotOptimize(exports.CalcProfit(data[i].params, data[i].snapshot));
        i = i + 1 == size ? 0 : i + 1;
      }
      break;
    case Export::IsSafe:
      for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        benchmark::DoNotOptimize(exports.IsSafe(data[i].snapshot));
        i = i + 1 == size ? 0 : i + 1;
      }
      break;
    case Export::ManageProfit:
    case Export::StealthMode: {
      const DecisionFn fn =
          exportId == Export::ManageProfit ? exports.ManageProfit : exports.StealthMode;
      for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        fn(data[i].flags, data[i].params, data[i].snapshot, &action, &stop, &target);
        benchmark::DoNotOptimize(action);
        benchmark::DoNotOptimize(stop);
        benchmark::DoNotOptimize(target);
        i = i + 1 == size ? 0 : i + 1;
      }
      break;
    }
    case Export::SafeMode:
      for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        benchmark::DoNotOptimize(
            exports.SafeMode(data[i].flags, data[i].params, data[i].snapshot, data[i].currentTime));
        i = i + 1 == size ? 0 : i + 1;
      }
      break;
  }
  state.SetItemsProcessed(state.iterations());
}

// Takes --tarnvex= and --floor= out of argv, leaving the rest for the
// benchmark library.
std::string TakeFlag(int* argc, char** argv, const char* flag, const char* fallback) {
  std::string value = fallback;
  const std::size_t length = std::strlen(flag);
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], flag, length) == 0) {
      value = argv[i] + length;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return value;
}

}  // namespace
}  // namespace tarnvex::bench

int main(int argc, char** argv) {
  using namespace tarnvex::bench;
  const std::string tarnvexName = TakeFlag(&argc, argv, "--tarnvex=", "libTarnvex.so");
  const std::string floorName = TakeFlag(&argc, argv, "--floor=", "libTarnvexFloor.so");

  // Kept alive until the benchmarks have run.
  static Exports tarnvex;
  static Exports floorExports;
  std::string error;
  if (!LoadExports(tarnvexName, &tarnvex, &error) ||
      !LoadExports(floorName, &floorExports, &error)) {
    std::fprintf(stderr, "tarnvex-bench: %s\n", error.c_str());
    return 1;
  }

  static const std::vector<PathMix> mixes = BuildPathMixes(kCasesPerPath, kSeed);
  const std::vector<std::string> wrong = CheckPathMixes(tarnvex, mixes);
  for (const std::string& line : wrong) {
    std::fprintf(stderr, "tarnvex-bench: %s\n", line.c_str());
  }
  if (!wrong.empty()) {
    return 1;
  }
  static std::vector<std::vector<Case>> mixed;
  for (Export exportId : kAllExports) {
    mixed.push_back(BuildMixed(exportId, kMixedCases, kSeed));
  }

  const struct {
    const char* name;
    const Exports* exports;
  } libraries[] = {{"Tarnvex", &tarnvex}, {"Floor", &floorExports}};
  for (const auto& library : libraries) {
    for (std::size_t e = 0; e < std::size(kAllExports); ++e) {
      const Export exportId = kAllExports[e];
      const std::string prefix = std::string(library.name) + "/" + ExportName(exportId) + "/";
      const Exports* exports = library.exports;
      const std::vector<Case>* all = &mixed[e];
      benchmark::RegisterBenchmark((prefix + "Mixed").c_str(),
                                   [exports, exportId, all](benchmark::State& state) {
                                     Run(state, *exports, exportId, *all);
                                   });
      for (const PathMix& mix : mixes) {
        if (mix.exportId != exportId) {
          continue;
        }
        const std::vector<Case>* cases = &mix.cases;
        benchmark::RegisterBenchmark((prefix + mix.path).c_str(),
                                     [exports, exportId, cases](benchmark::State& state) {
                                       Run(state, *exports, exportId, *cases);
                                     });
      }
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
