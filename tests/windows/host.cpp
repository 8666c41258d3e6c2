// A Windows host of Tarnvex.dll, as a trading terminal loads it: by its
// name with LoadLibrary, each export by its plain name with GetProcAddress,
// every call through a pointer typed with the library's calling convention.
//
//   tarnvex-windows-host exports      the DLL loads and names its exports plainly
//   tarnvex-windows-host convention   every export keeps the calling convention,
//                                     from aligned and misaligned stacks alike
//   tarnvex-windows-host conformance  the shared conformance cases
#include <windows.h>
#include <xmmintrin.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bits.h"
#include "conformance.h"
#include "exports.h"
#include "probe.h"
#include "tarnvex.h"

namespace {

using namespace tarnvex;
using support::Bits;
using support::Exports;

constexpr bool k32Bit = sizeof(void*) == 4;

int Fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

HMODULE LoadTarnvex() {
  std::string error;
  void* library = support::OpenLibrary("Tarnvex.dll", &error);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
  }
  return static_cast<HMODULE>(library);
}

bool ResolveAll(HMODULE module, Exports& exports) {
  std::string error;
  if (!support::ResolveExports(module, &exports, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

template <typename Function>
const void* Address(Function function) {
  const void* address = nullptr;
  static_assert(sizeof(function) == sizeof(address));
  std::memcpy(&address, &function, sizeof(address));
  return address;
}

// ---- exports --------------------------------------------------------------

int CheckExports() {
  HMODULE module = LoadTarnvex();
  if (module == nullptr) {
    return 1;
  }
  int failures = 0;
  Exports exports{};
  if (!ResolveAll(module, exports)) {
    ++failures;
  }
  // Decorated and mangled spellings must not be what a host has to ask for,
  // nor be there at all.
  const char* const decorated[] = {
      "_OrderPrice@4", "OrderPrice@4",     "_CalcProfit@8",   "CalcProfit@8",    "_IsSafe@4",
      "IsSafe@4",      "_ManageProfit@24", "ManageProfit@24", "_StealthMode@24", "StealthMode@24",
      "_SafeMode@16",  "SafeMode@16",      "_OrderPrice",     "orderprice"};
  for (const char* name : decorated) {
    if (GetProcAddress(module, name) != nullptr) {
      std::fprintf(stderr, "FAIL: the DLL also exports \"%s\"\n", name);
      ++failures;
    }
  }
  // Loaded from the host's own folder, where it was copied alone.
  char dllPath[MAX_PATH] = {};
  char exePath[MAX_PATH] = {};
  GetModuleFileNameA(module, dllPath, MAX_PATH);
  GetModuleFileNameA(nullptr, exePath, MAX_PATH);
  const char* dllSlash = std::strrchr(dllPath, '\\');
  const char* exeSlash = std::strrchr(exePath, '\\');
  if (dllSlash == nullptr || exeSlash == nullptr || dllSlash - dllPath != exeSlash - exePath ||
      _strnicmp(dllPath, exePath, static_cast<std::size_t>(dllSlash - dllPath)) != 0) {
    std::fprintf(stderr, "FAIL: Tarnvex.dll came from %s, not from the folder of %s\n", dllPath,
                 exePath);
    ++failures;
  }
  if (FreeLibrary(module) == 0) {
    std::fprintf(stderr, "FAIL: FreeLibrary failed: error %lu\n", GetLastError());
    ++failures;
  }
  // Loading again after an unload works just the same.
  module = LoadTarnvex();
  if (module == nullptr || !ResolveAll(module, exports)) {
    ++failures;
  }
  std::printf("%s loaded from %s: six plain exports, no decorated ones\n",
              k32Bit ? "32-bit" : "64-bit", dllPath);
  return failures == 0 ? 0 : 1;
}

// ---- convention -----------------------------------------------------------

// Inputs that drive each export through its arithmetic, not just its early
// returns: a buy whose step stop is clear of the price, a sell whose step stop
// must trail, a losing order for stealth mode, an old order for safe mode.
struct Inputs {
  std::int32_t modeFlags[ModeFlagsLength];
  double tradeParams[TradeParamsLength];
  double orderSnapshot[OrderSnapshotLength];
  std::int32_t currentTime;
};

constexpr Inputs kInputs[] = {
    {{0, 1, 1, 1},
     {10, 1, 40, 50, 30, 2, 4, 10, 0, 0.0001, 5},
     {0, 0, 1.1040, 1.1042, 1.1000, 1000, 0, 0, 40},
     1000 + 5 * 3600},
    {{0, 1, 1, 1},
     {10, 1, 40, 50, 30, 2, 4, 10, 0, 0.0001, 5},
     {0, 1, 1.0968, 1.0970, 1.1000, 1000, 1.0900, 1.1020, 30},
     1000 + 3 * 3600},
    {{1, 0, 1, 1},
     {10, 1, 40, 50, 30, 2, 4, 10, 0, 0.01, 5},
     {0, 0, 99.80, 99.82, 100.0, 0, 0, 0, -20},
     8 * 3600},
    {{1, 0, -1, 2},
     {10, 1, 40, 50, 30, 2, 4, 10, 0, 1.0, 1},
     {0, 1, 4000, 4001, 4020, 0, 0, 0, 20},
     2 * 3600 + 1},
};

struct Answer {
  std::uint64_t result = 0;
  std::int32_t actionCode = 0;
  std::uint64_t newStopLoss = 0;
  std::uint64_t newTakeProfit = 0;
  bool operator==(const Answer&) const = default;
};

struct ExportCall {
  const char* name;
  const void* address;
  int argumentCount;
  bool returnsDouble;
  bool decision;  // writes the output triple
};

// The arguments a host passes, as machine words.
int Arguments(const ExportCall& call, const Inputs& in, std::int32_t* actionCode,
              double* newStopLoss, double* newTakeProfit, std::uintptr_t (&words)[6]) {
  const auto word = [](const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); };
  std::memset(words, 0, sizeof(words));
  const std::string_view name = call.name;
  if (name == "OrderPrice" || name == "IsSafe") {
    words[0] = word(in.orderSnapshot);
  } else if (name == "CalcProfit") {
    words[0] = word(in.tradeParams);
    words[1] = word(in.orderSnapshot);
  } else {
    words[0] = word(in.modeFlags);
    words[1] = word(in.tradeParams);
    words[2] = word(in.orderSnapshot);
    if (name == "SafeMode") {
      words[3] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(in.currentTime));
    } else {
      words[3] = word(actionCode);
      words[4] = word(newStopLoss);
      words[5] = word(newTakeProfit);
    }
  }
  return call.argumentCount;
}

// The answer through the typed pointer, as compiled C++ calls it.
Answer Direct(const Exports& e, const ExportCall& call, const Inputs& in) {
  Answer answer;
  double stop = 0;
  double target = 0;
  const std::string_view name = call.name;
  if (name == "OrderPrice") {
    answer.result = Bits(e.OrderPrice(in.orderSnapshot));
  } else if (name == "CalcProfit") {
    answer.result = Bits(e.CalcProfit(in.tradeParams, in.orderSnapshot));
  } else if (name == "IsSafe") {
    answer.result = static_cast<std::uint32_t>(e.IsSafe(in.orderSnapshot));
  } else if (name == "SafeMode") {
    answer.result = static_cast<std::uint32_t>(
        e.SafeMode(in.modeFlags, in.tradeParams, in.orderSnapshot, in.currentTime));
  } else {
    const auto function = name == "ManageProfit" ? e.ManageProfit : e.StealthMode;
    function(in.modeFlags, in.tradeParams, in.orderSnapshot, &answer.actionCode, &stop, &target);
    answer.newStopLoss = Bits(stop);
    answer.newTakeProfit = Bits(target);
  }
  return answer;
}

std::uint32_t Probed(const ExportCall& call, const Inputs& in, std::int32_t alignment,
                     Answer& answer) {
  std::uintptr_t words[6];
  double stop = 0;
  double target = 0;
  answer.actionCode = 0;
  const int count = Arguments(call, in, &answer.actionCode, &stop, &target, words);
  std::uint64_t result = 0;
  const std::uint32_t faults =
      TarnvexProbeCall(call.address, words, count, call.returnsDouble ? 1 : 0, &result, alignment);
  // An int32 result fills only the low half of a 64-bit register.
  answer.result = call.returnsDouble ? result : static_cast<std::uint32_t>(result);
  if (call.decision) {
    answer.result = 0;
    answer.newStopLoss = Bits(stop);
    answer.newTakeProfit = Bits(target);
  }
  return faults;
}

std::uintptr_t StackPointer() {
  std::uintptr_t sp = 0;
#if defined(__i386__)
  asm volatile("movl %%esp, %0" : "=r"(sp));
#else
  asm volatile("movq %%rsp, %0" : "=r"(sp));
#endif
  return sp;
}

std::uint16_t FpuControlWord() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

constexpr int kCallsPerCase = 2000;

// Calls through the typed pointers many times in a row, as compiled host
// code does: a callee that removes too much or too little of the stack makes
// the stack pointer drift, and one that writes past its frame hits the guard
// words around the calls.
__attribute__((noinline)) int TypedLoop(const Exports& e) {
  volatile std::uint32_t guardBelow[8];
  volatile std::uint32_t guardAbove[8];
  for (int i = 0; i < 8; ++i) {
    guardBelow[i] = 0xC0FFEE00u + static_cast<std::uint32_t>(i);
    guardAbove[i] = 0xBADC0DE0u + static_cast<std::uint32_t>(i);
  }
  const std::uintptr_t before = StackPointer();
  double sum = 0;
  std::int32_t action = 0;
  double stop = 0;
  double target = 0;
  // A callee that breaks the convention here usually corrupts this frame
  // and crashes the host, which fails the test as well; the probe above has
  // already named the export by then.
  for (int i = 0; i < kCallsPerCase; ++i) {
    const Inputs& in = kInputs[i % 4];
    sum += e.OrderPrice(in.orderSnapshot);
    sum += e.CalcProfit(in.tradeParams, in.orderSnapshot);
    sum += e.IsSafe(in.orderSnapshot);
    e.ManageProfit(in.modeFlags, in.tradeParams, in.orderSnapshot, &action, &stop, &target);
    e.StealthMode(in.modeFlags, in.tradeParams, in.orderSnapshot, &action, &stop, &target);
    sum += e.SafeMode(in.modeFlags, in.tradeParams, in.orderSnapshot, in.currentTime);
  }
  const std::uintptr_t after = StackPointer();
  int failures = 0;
  if (before != after) {
    std::fprintf(stderr, "FAIL: the stack pointer moved by %td bytes over %d typed calls\n",
                 static_cast<std::ptrdiff_t>(after - before), kCallsPerCase * 6);
    ++failures;
  }
  for (int i = 0; i < 8; ++i) {
    if (guardBelow[i] != 0xC0FFEE00u + static_cast<std::uint32_t>(i) ||
        guardAbove[i] != 0xBADC0DE0u + static_cast<std::uint32_t>(i)) {
      std::fprintf(stderr, "FAIL: a guard word on the caller's stack changed\n");
      ++failures;
      break;
    }
  }
  if (sum != sum) {  // keeps the calls; the answers are checked elsewhere
    std::fprintf(stderr, "note: NaN sum\n");
  }
  return failures;
}

int CheckConvention() {
  HMODULE module = LoadTarnvex();
  Exports e{};
  if (module == nullptr || !ResolveAll(module, e)) {
    return 1;
  }
  const ExportCall calls[] = {
      {"OrderPrice", Address(e.OrderPrice), 1, true, false},
      {"CalcProfit", Address(e.CalcProfit), 2, true, false},
      {"IsSafe", Address(e.IsSafe), 1, false, false},
      {"ManageProfit", Address(e.ManageProfit), 6, false, true},
      {"StealthMode", Address(e.StealthMode), 6, false, true},
      {"SafeMode", Address(e.SafeMode), 4, false, false},
  };
  int failures = 0;

  // The probe itself must see a broken callee, or its silence means nothing.
  {
    std::uintptr_t words[6] = {reinterpret_cast<std::uintptr_t>(kInputs[0].orderSnapshot)};
    std::uint64_t result = 0;
    const std::uint32_t faults = TarnvexProbeCall(
        reinterpret_cast<const void*>(&TarnvexProbeBadCallee), words, 1, 0, &result, 12);
    const std::uint32_t expected = k32Bit ? kProbeStackPointer : kProbeSavedRegister;
    if ((faults & expected) == 0) {
      std::fprintf(stderr, "FAIL: the probe missed a callee that breaks the convention (0x%x)\n",
                   faults);
      ++failures;
    }
  }

  // Entry alignments a 32-bit host may produce: 4-byte aligned, any offset
  // from a 16-byte boundary. A 64-bit host always enters with the one the
  // convention fixes.
  const std::int32_t alignments32[] = {12, 0, 4, 8};
  const std::int32_t alignments64[] = {0};
  const std::int32_t* alignments = k32Bit ? alignments32 : alignments64;
  const int alignmentCount = k32Bit ? 4 : 1;

  // The control bits only (rounding, masks, flush-to-zero); the six low
  // bits are sticky exception flags that inexact arithmetic rightly sets.
  constexpr unsigned kMxcsrControl = ~0x3Fu;
  const unsigned mxcsr = _mm_getcsr() & kMxcsrControl;
  const std::uint16_t fpu = FpuControlWord();
  long probedCalls = 0;
  for (const ExportCall& call : calls) {
    for (const Inputs& in : kInputs) {
      const Answer expected = Direct(e, call, in);
      for (int a = 0; a < alignmentCount; ++a) {
        for (int i = 0; i < kCallsPerCase; ++i) {
          Answer answer;
          const std::uint32_t faults = Probed(call, in, alignments[a], answer);
          ++probedCalls;
          if (faults != 0 || !(answer == expected)) {
            std::fprintf(stderr,
                         "FAIL: %s (input %td, entry stack at 16n+%" PRId32
                         ", call %d): faults 0x%x, answer %016" PRIx64 " %" PRId32 " %016" PRIx64
                         " %016" PRIx64 ", expected %016" PRIx64 " %" PRId32 " %016" PRIx64
                         " %016" PRIx64 "\n",
                         call.name, &in - kInputs, alignments[a], i, faults, answer.result,
                         answer.actionCode, answer.newStopLoss, answer.newTakeProfit,
                         expected.result, expected.actionCode, expected.newStopLoss,
                         expected.newTakeProfit);
            ++failures;
            break;
          }
        }
      }
    }
  }
  failures += TypedLoop(e);
  if ((_mm_getcsr() & kMxcsrControl) != mxcsr || FpuControlWord() != fpu) {
    std::fprintf(stderr,
                 "FAIL: the calls changed the floating-point control state: MXCSR %04x -> %04x, "
                 "x87 control word %04x -> %04x\n",
                 mxcsr, _mm_getcsr() & kMxcsrControl, fpu, FpuControlWord());
    ++failures;
  }
  std::printf("%ld probed calls at %d entry alignment(s), %d typed calls: %s\n", probedCalls,
              alignmentCount, kCallsPerCase * 6, failures == 0 ? "convention kept" : "FAILED");
  return failures == 0 ? 0 : 1;
}

// ---- conformance ----------------------------------------------------------

int CheckConformance() {
  HMODULE module = LoadTarnvex();
  Exports exports{};
  if (module == nullptr || !ResolveAll(module, exports)) {
    return 1;
  }
  const ConformanceResult result = RunConformance(exports, stdout);
  std::printf("%d conformance checks, %d failed\n", result.checks, result.failures);
  if (result.checks == 0) {
    return Fail("no conformance checks ran");
  }
  return result.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "exports") == 0) {
    return CheckExports();
  }
  if (argc == 2 && std::strcmp(argv[1], "convention") == 0) {
    return CheckConvention();
  }
  if (argc == 2 && std::strcmp(argv[1], "conformance") == 0) {
    return CheckConformance();
  }
  std::fprintf(stderr, "usage: %s exports|convention|conformance\n", argv[0]);
  return 2;
}
