// A host stopping a running script from another thread; also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/script/tests/script_fixture.h"

namespace velmora::script::testing {
namespace {

TEST(Engine, InterruptFromAnotherThreadStopsTheScript) {
  ScriptHost host;
  host.engine.SetStepBudget(UINT64_MAX);
  ASSERT_TRUE(host.Load("Sub Spin\n  On Error Resume Next\n  Do\n  Loop\nEnd Sub"));
  const bool finished = host.CallInterruptedAfter("Spin", std::chrono::milliseconds(50));
  EXPECT_FALSE(finished);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "The script was stopped by its host");
}

}  // namespace
}  // namespace velmora::script::testing
