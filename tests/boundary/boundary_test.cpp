// The library as a host meets it: loaded at run time by its name, the
// exports found by their plain names and called through pointers.
#include <gtest/gtest.h>

#include <string>

#include "conformance.h"
#include "exports.h"

namespace {

using tarnvex::support::Exports;

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handle_ = tarnvex::support::OpenLibrary(tarnvex::support::LibraryName(), &error);
    ASSERT_NE(handle_, nullptr) << error;
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      tarnvex::support::CloseLibrary(handle_);
    }
  }

  void* handle_ = nullptr;
};

TEST_F(LoadedLibrary, AnswersEveryConformanceCase) {
  Exports exports;
  std::string error;
  ASSERT_TRUE(tarnvex::support::ResolveExports(handle_, &exports, &error)) << error;

  const ConformanceResult result = RunConformance(exports, stdout);
  EXPECT_EQ(result.failures, 0) << "of " << result.checks << " checks";
  EXPECT_GT(result.checks, 500);
}

TEST_F(LoadedLibrary, HidesEveryInternalRule) {
  for (const char* name : {"StepLadder", "FibonacciLadder", "StopImproves", "IsAbove",
                           "TargetsInPlace", "InitialStopLoss", "FibonacciLevels"}) {
    EXPECT_EQ(tarnvex::support::FindExport(handle_, name), nullptr)
        << name << " is visible to hosts";
  }
}

}  // namespace
