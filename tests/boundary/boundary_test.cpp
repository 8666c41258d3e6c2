// The library as a host meets it: loaded at run time by its name, the
// exports found by their plain names and called through pointers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "conformance.h"

namespace {

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen("libTarnvex.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }

  template <typename Function>
  void Resolve(Function& function, const char* name) {
    void* symbol = dlsym(handle_, name);
    ASSERT_NE(symbol, nullptr) << name << " is not exported";
    std::memcpy(&function, &symbol, sizeof function);
  }

  void* handle_ = nullptr;
};

TEST_F(LoadedLibrary, AnswersEveryConformanceCase) {
  TarnvexExports exports{};
  Resolve(exports.OrderPrice, "OrderPrice");
  Resolve(exports.CalcProfit, "CalcProfit");
  Resolve(exports.IsSafe, "IsSafe");
  Resolve(exports.ManageProfit, "ManageProfit");
  Resolve(exports.StealthMode, "StealthMode");
  Resolve(exports.SafeMode, "SafeMode");

  const ConformanceResult result = RunConformance(exports, stdout);
  EXPECT_EQ(result.failures, 0) << "of " << result.checks << " checks";
  EXPECT_GT(result.checks, 500);
}

TEST_F(LoadedLibrary, HidesEveryInternalRule) {
  for (const char* name : {"StepLadder", "FibonacciLadder", "StopImproves", "IsAbove",
                           "TargetsInPlace", "InitialStopLoss", "FibonacciLevels"}) {
    // RTLD_DEFAULT would find the test's own symbols; ask the library only.
    EXPECT_EQ(dlsym(handle_, name), nullptr) << name << " is visible to hosts";
  }
}

}  // namespace
