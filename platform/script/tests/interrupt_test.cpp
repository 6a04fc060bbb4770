// A host stopping a running script from another thread, and the service's stop ending one; also
// run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include <thread>

#include "platform/script/errors.h"
#include "platform/script/tests/script_fixture.h"
#include "platform/stop/stop_signal.h"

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

TEST(Engine, TheServicesStopEndsAnEndlessScript) {
  ScriptHost host;
  host.engine.SetStepBudget(UINT64_MAX);
  ASSERT_TRUE(host.Load("Class Worker\n  Sub Spin\n    On Error Resume Next\n    Do\n    Loop\n  End Sub\nEnd Class\n"
                        "Sub Spin\n  Set w = New Worker\n  w.Spin\nEnd Sub"));
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop::RaiseStop();
  });
  const bool finished = host.Call("Spin");
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_FALSE(finished);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, error::kAborted);
  EXPECT_EQ(host.errors[0].description, "The script was stopped: the service is stopping");
}

}  // namespace
}  // namespace velmora::script::testing
