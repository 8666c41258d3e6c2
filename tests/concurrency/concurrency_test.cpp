// Every export called from many threads at once gives the answers it gives
// on one thread. The library is loaded by its name, as a host loads it; the
// threads share one read-only table of orders and each writes only its own
// outputs. Built with the tsan preset, ThreadSanitizer also reports any
// data race inside the library (a hidden static, a shared scratch value).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <latch>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bits.h"
#include "exports.h"
#include "tarnvex.h"

namespace {

using namespace tarnvex;
using support::Bits;
using support::FromBits;

// A floor for the thread count: hardware_concurrency may report few cores, or 0 when it cannot
// tell.
constexpr unsigned kMinThreads = 16;
constexpr int kRounds = 3;
constexpr std::size_t kCases = 3000;

// One row of the shared table. Once MakeCases has returned, the threads read it through const
// references and pass its arrays on as const pointers.
struct Case {
  std::array<std::int32_t, ModeFlagsLength> flags{};
  std::array<double, TradeParamsLength> params{};
  std::array<double, OrderSnapshotLength> snapshot{};
  std::int32_t currentTime = 0;
};

// Everything the six exports answer for one case, as bits.
struct Answers {
  // Doubles are kept as bit patterns because a NaN does not equal itself, and the rows of
  // arbitrary bits can lead to NaN answers.
  std::uint64_t orderPrice = 0;
  std::uint64_t calcProfit = 0;
  std::int32_t isSafe = 0;
  std::int32_t manageAction = 0;
  std::uint64_t manageStop = 0;
  std::uint64_t manageTarget = 0;
  std::int32_t stealthAction = 0;
  std::uint64_t stealthStop = 0;
  std::uint64_t stealthTarget = 0;
  std::int32_t safeMode = 0;
  // Field by field and without tolerance: the same call on the same input has to repeat its answer
  // to the last bit.
  bool operator==(const Answers&) const = default;
};

// std::hex and std::dec stay in force until changed, so the stream is switched back before each
// action code; in hex a negative code would print as a large unsigned number.
std::string Describe(const Answers& a) {
  std::ostringstream out;
  out << std::hex << "OrderPrice 0x" << a.orderPrice << ", CalcProfit 0x" << a.calcProfit
      << std::dec << ", IsSafe " << a.isSafe << ", ManageProfit " << a.manageAction << std::hex
      << " 0x" << a.manageStop << " 0x" << a.manageTarget << std::dec << ", StealthMode "
      << a.stealthAction << std::hex << " 0x" << a.stealthStop << " 0x" << a.stealthTarget
      << std::dec << ", SafeMode " << a.safeMode;
  return out.str();
}

// The salt changes nothing but the garbage in the outputs. The reference run uses 0 and thread t
// uses t + 1, so no thread shares its garbage with the reference.
Answers AskAll(const support::Exports& lib, const Case& c, std::uint32_t salt) {
  Answers a;
  a.orderPrice = Bits(lib.OrderPrice(c.snapshot.data()));
  a.calcProfit = Bits(lib.CalcProfit(c.params.data(), c.snapshot.data()));
  a.isSafe = lib.IsSafe(c.snapshot.data());
  // Outputs start as garbage that differs from thread to thread, so an
  // output left unwritten shows up as a mismatch.
  auto action = static_cast<std::int32_t>(0x5A5A0000U + salt);
  // Both prices start as NaN patterns carrying the salt in their low bits; salt 1 makes those bits
  // 2.
  double stop = FromBits(0x7FF4000000000000ULL + salt + 1);
  double target = FromBits(0xFFF4000000000000ULL + salt + 1);
  lib.ManageProfit(c.flags.data(), c.params.data(), c.snapshot.data(), &action, &stop, &target);
  a.manageAction = action;
  a.manageStop = Bits(stop);
  a.manageTarget = Bits(target);
  // New garbage before the second decision. Without it, an output that StealthMode left alone
  // would still hold ManageProfit's answer, the same on all threads, and would go unnoticed.
  action = static_cast<std::int32_t>(0x5B5B0000U + salt);
  stop = FromBits(0x7FF8000000000000ULL + salt + 1);
  target = FromBits(0xFFF8000000000000ULL + salt + 1);
  lib.StealthMode(c.flags.data(), c.params.data(), c.snapshot.data(), &action, &stop, &target);
  a.stealthAction = action;
  a.stealthStop = Bits(stop);
  a.stealthTarget = Bits(target);
  a.safeMode = lib.SafeMode(c.flags.data(), c.params.data(), c.snapshot.data(), c.currentTime);
  return a;
}

// A mix of plausible orders, where the decisions actually fire, and orders
// of arbitrary bits (NaNs, infinities, huge and subnormal values).
std::vector<Case> MakeCases() {
  // The fixed seed matters: the test calls MakeCases again at the end and expects the identical
  // table.
  std::mt19937_64 random(20261222);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // The choices are equally likely, so repeating a value raises its odds: pick(0, 1, 0) gives 1
  // one time in three.
  auto pick = [&](auto... values) {
    const std::array<double, sizeof...(values)> choices = {static_cast<double>(values)...};
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
  };
  // Draws from -1 to 2, so about three flags in four are nonzero, and nonzero means on.
  auto flag = [&] {
    return static_cast<std::int32_t>(std::uniform_int_distribution<int>(-1, 2)(random));
  };
  std::vector<Case> cases(kCases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    // One row in eight, 375 of the 3000, is arbitrary bits throughout.
    if (i % 8 == 7) {
      for (auto& f : c.flags) {
        f = static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
      }
      for (auto& p : c.params) {
        p = FromBits(random());
      }
      for (auto& s : c.snapshot) {
        s = FromBits(random());
      }
      c.currentTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
      continue;
    }
    c.flags = {flag(), flag(), flag(), flag()};
    const double point = pick(0.0001, 0.01, 0.25, 1.0);
    c.params[StepPoints] = pick(5, 10, 20, 50);
    c.params[TrailAfterSteps] = pick(0, 1, 2, 3);
    c.params[MaxLossPoints] = pick(0, 20, 50);
    c.params[TakeProfitPoints] = pick(60, 100);
    c.params[StopLossPoints] = pick(30, 50);
    c.params[StallExitHours] = pick(4, 6);
    c.params[LossExitHours] = pick(8, 12);
    c.params[LossExitPoints] = pick(10, 20);
    c.params[8] = FromBits(random());
    c.params[PointSize] = point;
    c.params[StopGapPoints] = pick(0, 2, 10, 20);
    const bool buy = (i % 2) == 0;
    const double open = uniform(1.0, 200.0);
    // Rounded to quarter points: 12.3 becomes 49 quarters, 12.25. The range runs from losses
    // beyond the largest MaxLossPoints to profits past 987.
    const double profit = std::round(uniform(-120.0, 1100.0) * 4.0) / 4.0;
    const double direction = buy ? 1.0 : -1.0;
    // The price is derived from the profit so the two agree: 40 points of 0.01 put a buy 0.40
    // above its open price and a sell 0.40 below.
    const double price = open + direction * profit * point;
    c.snapshot[0] = FromBits(random());
    // Fractions truncate, so 0.5 and -0.5 are buys. Types 2 and -1 are priced as sells, yet IsSafe
    // does not accept them.
    c.snapshot[OrderType] = buy ? pick(0, 0.5, -0.5) : pick(1, 1.5, 2, -1);
    c.snapshot[Bid] = buy ? price : price - 2.0 * point;
    c.snapshot[Ask] = buy ? price + 2.0 * point : price;
    c.snapshot[OpenPrice] = open;
    c.snapshot[OpenTime] = 1'000'000.0;
    // A factor of 0 leaves the order without a target, in about two rows of three.
    c.snapshot[TakeProfit] = pick(0, 1, 0) * (open + direction * 100.0 * point);
    // Whole points on either side of the open price, so some stops lock in a profit and others do
    // not.
    c.snapshot[StopLoss] =
        pick(0, 1, 0) * (open + direction * std::floor(uniform(-40.0, 600.0)) * point);
    c.snapshot[ProfitPoints] = profit;
    // Ages of 0, 4, 8 and 100 hours, give or take a second, to fall on both sides of the exit
    // limits.
    c.currentTime = static_cast<std::int32_t>(1'000'000 + pick(0, 3600 * 4, 3600 * 8, 3600 * 100) +
                                              pick(-1, 0, 1));
  }
  return cases;
}

class Concurrency : public testing::Test {
 protected:
  // Runs once for the suite, so the library is loaded a single time and its exports sit in static
  // members.
  static void SetUpTestSuite() {
    std::string error;
    loaded_ = support::LoadExports(support::LibraryName(), &lib_, &error);
    ASSERT_TRUE(loaded_) << error;
  }
  void SetUp() override {
    // Without a loaded library lib_ has no exports to call, so the test body must not run.
    if (!loaded_) {
      GTEST_SKIP() << "the library did not load";
    }
  }

  static inline bool loaded_ = false;
  static inline support::Exports lib_{};
};

TEST_F(Concurrency, ManyThreadsGiveTheSingleThreadedAnswers) {
  const std::vector<Case> cases = MakeCases();
  std::vector<Answers> expected;
  // The reference answers are finished before the first thread starts; after that the threads just
  // read them.
  expected.reserve(cases.size());
  for (const Case& c : cases) {
    expected.push_back(AskAll(lib_, c, 0));
  }

  // The table must exercise every kind of answer, or the comparison below
  // proves little.
  auto count = [&](auto predicate) {
    return std::count_if(expected.begin(), expected.end(), predicate);
  };
  EXPECT_GT(count([](const Answers& a) { return a.isSafe == 1; }), 0);
  EXPECT_GT(count([](const Answers& a) { return a.manageAction == ActionModify; }), 0);
  EXPECT_GT(count([](const Answers& a) { return a.stealthAction == ActionModify; }), 0);
  EXPECT_GT(count([](const Answers& a) { return a.stealthAction == ActionClose; }), 0);
  EXPECT_GT(count([](const Answers& a) { return a.safeMode == ActionClose; }), 0);
  EXPECT_GT(count([](const Answers& a) { return a.safeMode == ActionNone; }), 0);

  const unsigned threads = std::max(kMinThreads, std::thread::hardware_concurrency());
  // Each thread writes its own element and the main thread reads them after the joins, so no lock
  // is needed. The vector gets its full size first, as growth would move elements in use.
  struct Mismatch {
    std::size_t count = 0;
    std::size_t firstCase = 0;
    Answers firstAnswer;
  };
  std::vector<Mismatch> mismatches(threads);
  // Holds the threads back until the last one has arrived, so their calls overlap. The count must
  // equal the number of threads, or they would wait forever.
  std::latch start(static_cast<std::ptrdiff_t>(threads));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the joins.
    pool.emplace_back([&, t] {
      Mismatch& mine = mismatches[t];
      start.arrive_and_wait();
      // Each thread walks the table from its own starting point, so the
      // same case is in flight on several threads at once.
      const std::size_t offset = t * cases.size() / threads;
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t n = 0; n < cases.size(); ++n) {
          // Wraps round so that a thread covers the whole table: of 16 threads, thread 1 starts at
          // case 187 and ends at 186.
          const std::size_t i = (offset + n) % cases.size();
          const Answers got = AskAll(lib_, cases[i], t + 1);
          // The count goes up on a mismatch alone, and the details are kept for the first one.
          if (!(got == expected[i]) && mine.count++ == 0) {
            mine.firstCase = i;
            mine.firstAnswer = got;
          }
        }
      }
    });
  }
  for (std::thread& thread : pool) {
    thread.join();
  }

  for (unsigned t = 0; t < threads; ++t) {
    const Mismatch& m = mismatches[t];
    EXPECT_EQ(m.count, 0u) << "thread " << t << ": " << m.count << " answers differ; first at case "
                           << m.firstCase << "\n  got      " << Describe(m.firstAnswer)
                           << "\n  expected " << Describe(expected[m.firstCase]);
  }

  // The shared inputs are exactly as they were.
  const std::vector<Case> pristine = MakeCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Compared as bytes, since equal NaNs would compare unequal, and by member, since a Case may
    // end in padding. currentTime is passed by value, so no call can change it.
    const bool same =
        std::memcmp(cases[i].flags.data(), pristine[i].flags.data(), sizeof(Case::flags)) == 0 &&
        std::memcmp(cases[i].params.data(), pristine[i].params.data(), sizeof(Case::params)) == 0 &&
        std::memcmp(cases[i].snapshot.data(), pristine[i].snapshot.data(),
                    sizeof(Case::snapshot)) == 0;
    ASSERT_TRUE(same) << "case " << i << " was written to";
  }
}

}  // namespace
