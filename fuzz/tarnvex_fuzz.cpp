// libFuzzer target for the six exports of the built shared library.
//
// The input is raw bytes, copied as they are into the arrays, so every bit
// pattern of every slot is reachable: NaN payloads, negative zero,
// subnormals, infinities, huge values and every OrderType. Layout (bytes
// missing at the end count as zero, bytes past the end are ignored):
//
//   offset  size  content
//        0     1  which export: the byte modulo 6, in the order of
//                 kExportNames below
//        1    16  ModeFlags, 4 int32
//       17    88  TradeParams, 11 double
//      105    72  OrderSnapshot, 9 double
//      177     4  CurrentTime of SafeMode, int32
//      181     8  another value for TradeParams[8]
//      189     8  another value for OrderSnapshot[0]
//
// Every call is checked against the contract every host relies on; a
// violation prints what went wrong and aborts, so libFuzzer keeps the input.
//
//   - Each array lives in a heap block of exactly its length, and each
//     output in a block of its own, so a read past an array or a write
//     outside the three outputs is an AddressSanitizer error.
//   - The input arrays are byte-identical after every call.
//   - ManageProfit and StealthMode write the whole triple: the call is made
//     twice with the outputs pre-filled with two different poison patterns
//     (signalling NaNs, which no arithmetic produces, and action codes that
//     are no action code), and both calls must give the same bits.
//   - The same input gives the same answer bits on every call.
//   - Whenever the action is not ActionModify both prices are NoPrice; an
//     ActionModify carries two written prices.
//   - The action is one its export may give: ManageProfit ActionNone or
//     ActionModify, StealthMode any of the three, SafeMode ActionNone or
//     ActionClose. IsSafe answers 0 or 1. OrderPrice answers Bid or Ask,
//     bit for bit.
//   - TradeParams[8] and OrderSnapshot[0] have no influence: the answer bits
//     stay the same when either slot holds the input's other value, or the
//     complement of its bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bits.h"
#include "tarnvex.h"

namespace {

using namespace tarnvex;
using support::Bits;
using support::FromBits;

enum class Export : std::uint8_t {
  kOrderPrice,
  kCalcProfit,
  kIsSafe,
  kManageProfit,
  kStealthMode,
  kSafeMode,
};
constexpr std::array<const char*, 6> kExportNames = {"OrderPrice",   "CalcProfit",  "IsSafe",
                                                     "ManageProfit", "StealthMode", "SafeMode"};

constexpr std::size_t kFlagsOffset = 1;
constexpr std::size_t kParamsOffset = kFlagsOffset + ModeFlagsLength * sizeof(std::int32_t);
constexpr std::size_t kSnapshotOffset = kParamsOffset + TradeParamsLength * sizeof(double);
constexpr std::size_t kTimeOffset = kSnapshotOffset + OrderSnapshotLength * sizeof(double);
constexpr std::size_t kOtherParam8Offset = kTimeOffset + sizeof(std::int32_t);
constexpr std::size_t kOtherSnapshot0Offset = kOtherParam8Offset + sizeof(double);
constexpr std::size_t kInputLength = kOtherSnapshot0Offset + sizeof(double);
static_assert(kInputLength == 197);

constexpr std::size_t kUnreadParam = 8;
constexpr std::size_t kUnreadSlot = 0;

// Output fillers for the two calls of a decision export. Signalling NaNs:
// IEEE arithmetic only ever produces quiet ones.
struct Poison {
  std::int32_t action;
  std::uint64_t price;
};
constexpr Poison kPoisonA = {0x7A7A7A7A, 0x7FF400000BADF00DULL};
constexpr Poison kPoisonB = {0, 0xFFF20000DEADBEEFULL};

const std::uint64_t kNoPriceBits = Bits(NoPrice);

// The arrays of one call, each in a heap block of exactly its length.
struct Call {
  std::vector<std::int32_t> flags = std::vector<std::int32_t>(ModeFlagsLength);
  std::vector<double> params = std::vector<double>(TradeParamsLength);
  std::vector<double> snapshot = std::vector<double>(OrderSnapshotLength);
  std::int32_t currentTime = 0;
};

// What a call answered, as bits: the result of a query or of SafeMode in
// `value`, the triple of a decision export in the other three fields.
struct Answer {
  std::uint64_t value = 0;
  std::int32_t action = 0;
  std::uint64_t stop = 0;
  std::uint64_t target = 0;
  bool operator==(const Answer&) const = default;
};

[[noreturn]] void Fail(Export which, const char* what, const Answer& answer) {
  std::fprintf(stderr,
               "contract violated by %s: %s\n"
               "  value 0x%016llx  action %d  stop 0x%016llx  target 0x%016llx\n",
               kExportNames[static_cast<std::size_t>(which)], what,
               static_cast<unsigned long long>(answer.value), answer.action,
               static_cast<unsigned long long>(answer.stop),
               static_cast<unsigned long long>(answer.target));
  std::abort();
}

bool SameBytes(const Call& a, const Call& b) {
  return std::memcmp(a.flags.data(), b.flags.data(), ModeFlagsLength * sizeof(std::int32_t)) == 0 &&
         std::memcmp(a.params.data(), b.params.data(), TradeParamsLength * sizeof(double)) == 0 &&
         std::memcmp(a.snapshot.data(), b.snapshot.data(), OrderSnapshotLength * sizeof(double)) ==
             0;
}

// One call of the export on a fresh copy of the arrays, with the outputs in
// blocks of their own pre-filled with `poison`; checks that the arrays come
// back unchanged and that the answer is one the export may give.
Answer Invoke(Export which, const Call& call, const Poison& poison) {
  const Call copy = call;
  std::vector<std::int32_t> action(1, poison.action);
  std::vector<double> stop(1, FromBits(poison.price));
  std::vector<double> target(1, FromBits(poison.price));
  Answer answer;
  switch (which) {
    case Export::kOrderPrice:
      answer.value = Bits(OrderPrice(copy.snapshot.data()));
      break;
    case Export::kCalcProfit:
      answer.value = Bits(CalcProfit(copy.params.data(), copy.snapshot.data()));
      break;
    case Export::kIsSafe:
      answer.value = static_cast<std::uint32_t>(IsSafe(copy.snapshot.data()));
      break;
    case Export::kManageProfit:
      ManageProfit(copy.flags.data(), copy.params.data(), copy.snapshot.data(), action.data(),
                   stop.data(), target.data());
      break;
    case Export::kStealthMode:
      StealthMode(copy.flags.data(), copy.params.data(), copy.snapshot.data(), action.data(),
                  stop.data(), target.data());
      break;
    case Export::kSafeMode:
      answer.value = static_cast<std::uint32_t>(
          SafeMode(copy.flags.data(), copy.params.data(), copy.snapshot.data(), copy.currentTime));
      break;
  }
  if (which == Export::kManageProfit || which == Export::kStealthMode) {
    answer.action = action[0];
    answer.stop = Bits(stop[0]);
    answer.target = Bits(target[0]);
  } else if (action[0] != poison.action || Bits(stop[0]) != poison.price ||
             Bits(target[0]) != poison.price) {
    Fail(which, "wrote to memory it was not given", answer);
  }

  if (!SameBytes(copy, call)) {
    Fail(which, "an input array changed during the call", answer);
  }

  switch (which) {
    case Export::kOrderPrice:
      if (answer.value != Bits(call.snapshot[Bid]) && answer.value != Bits(call.snapshot[Ask])) {
        Fail(which, "the answer is neither Bid nor Ask", answer);
      }
      break;
    case Export::kCalcProfit:
      break;
    case Export::kIsSafe:
      if (answer.value != 0 && answer.value != 1) {
        Fail(which, "the answer is neither 0 nor 1", answer);
      }
      break;
    case Export::kSafeMode: {
      const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(answer.value));
      if (code != ActionNone && code != ActionClose) {
        Fail(which, "the answer is neither ActionNone nor ActionClose", answer);
      }
      break;
    }
    case Export::kManageProfit:
    case Export::kStealthMode: {
      const bool allowed = answer.action == ActionNone || answer.action == ActionModify ||
                           (which == Export::kStealthMode && answer.action == ActionClose);
      if (!allowed) {
        Fail(which, "the action code is not one this export gives", answer);
      }
      if (answer.action == ActionModify) {
        if (answer.stop == poison.price || answer.target == poison.price) {
          Fail(which, "ActionModify without both prices written", answer);
        }
      } else if (answer.stop != kNoPriceBits || answer.target != kNoPriceBits) {
        Fail(which, "a price other than NoPrice without ActionModify", answer);
      }
      break;
    }
  }
  return answer;
}

Call Decode(const std::uint8_t* data, std::size_t size, double* otherParam8,
            double* otherSnapshot0) {
  std::array<std::uint8_t, kInputLength> bytes{};
  std::memcpy(bytes.data(), data, size < kInputLength ? size : kInputLength);
  Call call;
  std::memcpy(call.flags.data(), bytes.data() + kFlagsOffset,
              ModeFlagsLength * sizeof(std::int32_t));
  std::memcpy(call.params.data(), bytes.data() + kParamsOffset, TradeParamsLength * sizeof(double));
  std::memcpy(call.snapshot.data(), bytes.data() + kSnapshotOffset,
              OrderSnapshotLength * sizeof(double));
  std::memcpy(&call.currentTime, bytes.data() + kTimeOffset, sizeof(std::int32_t));
  std::memcpy(otherParam8, bytes.data() + kOtherParam8Offset, sizeof(double));
  std::memcpy(otherSnapshot0, bytes.data() + kOtherSnapshot0Offset, sizeof(double));
  return call;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto which = static_cast<Export>(data[0] % kExportNames.size());
  double otherParam8 = 0.0;
  double otherSnapshot0 = 0.0;
  const Call call = Decode(data, size, &otherParam8, &otherSnapshot0);

  // Two calls with different poison: the whole triple is written, and the
  // same input gives the same answer.
  const Answer answer = Invoke(which, call, kPoisonA);
  if (!(Invoke(which, call, kPoisonB) == answer)) {
    Fail(which, "the answer depends on what the outputs held, or differs between two calls",
         answer);
  }

  // The two unread slots: the input's other values, then the complements.
  Call changed = call;
  changed.params[kUnreadParam] = otherParam8;
  if (!(Invoke(which, changed, kPoisonA) == answer)) {
    Fail(which, "TradeParams[8] changed the answer", answer);
  }
  changed = call;
  changed.snapshot[kUnreadSlot] = otherSnapshot0;
  if (!(Invoke(which, changed, kPoisonB) == answer)) {
    Fail(which, "OrderSnapshot[0] changed the answer", answer);
  }
  changed = call;
  changed.params[kUnreadParam] = FromBits(~Bits(call.params[kUnreadParam]));
  changed.snapshot[kUnreadSlot] = FromBits(~Bits(call.snapshot[kUnreadSlot]));
  if (!(Invoke(which, changed, kPoisonA) == answer)) {
    Fail(which, "TradeParams[8] or OrderSnapshot[0] changed the answer", answer);
  }
  return 0;
}
