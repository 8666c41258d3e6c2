// A caller written in assembly that checks what a callee owes it under the
// platform's calling convention, which a call from C++ cannot see.
#pragma once

#include <cstdint>

// Failure bits of TarnvexProbeCall.
enum ProbeFault : std::uint32_t {
  kProbeStackPointer = 1,   // the stack pointer after the call is not where the convention puts it
  kProbeSavedRegister = 2,  // a callee-saved integer register changed
  kProbeSavedVector = 4,    // a callee-saved XMM register changed (64-bit)
  kProbeCallerStack = 8,    // the callee wrote into its caller's frame above its arguments
  kProbeFpuStack = 16,      // the x87 register stack is not empty after the result is taken
  kProbeDirectionFlag = 32  // the direction flag is set on return
};

extern "C" {
// Calls `function` with `count` (at most 6) integer or pointer arguments
// from `arguments`, the way a host built with the platform's compiler calls
// a function of its C ABI (on 32-bit Windows: __stdcall, arguments pushed
// right to left and removed by the callee). On 32-bit, the callee is entered
// with the stack pointer `entryAlignment` bytes past a 16-byte boundary (the
// return address at that address); a 32-bit host promises only 4. On 64-bit
// the convention fixes the alignment and `entryAlignment` is ignored.
// Stores the result (the double of st(0) or xmm0 when `returnsDouble`, else
// the integer register) in `*result` and returns the ProbeFault bits seen.
std::uint32_t TarnvexProbeCall(const void* function, const std::uintptr_t* arguments,
                               std::int32_t count, std::int32_t returnsDouble,
                               std::uint64_t* result, std::int32_t entryAlignment);

// A callee that breaks the convention on purpose, to show the probe catches
// it: on 32-bit it returns without removing its one argument (as a __cdecl
// function does); on 64-bit it clobbers the callee-saved RSI (as a System V
// function may).
std::int32_t TarnvexProbeBadCallee(const double* ignored);
}
