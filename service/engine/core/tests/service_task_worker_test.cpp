#include <gtest/gtest.h>

#include "service/engine/core/service_task_worker.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"

namespace velmora::engine {
namespace {

std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST(ServiceTaskWorker, ClearAnswersTheRequesterWithSizeZero) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {7, 8};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("something");
  ServiceTaskWorker worker(f.engine);
  ServiceTask task{TASK_LOG_CLEAR, 7};
  worker.Handle(task);
  EXPECT_EQ(outlet.sent, (std::vector<FakeOutlet::Sent>{{7, 2, 302, U32(0)}}));
}

TEST(ServiceTaskWorker, TimerTrimReportsTheSizeToEveryConsole) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {3};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("kept, under the limit");
  const auto size = static_cast<uint32_t>(f.log.GetSize());
  ASSERT_GT(size, 0u);
  ServiceTaskWorker worker(f.engine);
  ServiceTask task{TASK_LOG_TRIM, 0};
  worker.Handle(task);
  EXPECT_EQ(outlet.sent, (std::vector<FakeOutlet::Sent>{{0, 2, 302, U32(size)}}));
}

TEST(ServiceTaskWorker, ARequesterThatWentAwayGetsNothingButTheWorkIsDone) {
  EngineFixture f;
  FakeOutlet outlet;
  f.engine.SetConsoleOutlet(&outlet);
  f.settings.SetLogSizeLimit(0);
  f.log.Write("over the limit");
  ServiceTaskWorker worker(f.engine);
  ServiceTask task{TASK_LOG_TRIM, 99};
  worker.Handle(task);
  EXPECT_TRUE(outlet.sent.empty());
  EXPECT_EQ(f.log.GetSize(), 0);
}

TEST(ServiceTaskWorker, UnknownTypesAreDropped) {
  EngineFixture f;
  FakeOutlet outlet;
  outlet.sessions = {1};
  f.engine.SetConsoleOutlet(&outlet);
  f.log.Write("x");
  ServiceTaskWorker worker(f.engine);
  for (uint32_t type : {0u, 2u, 5u, 7u}) {
    ServiceTask task{type, 1};
    worker.Handle(task);
  }
  EXPECT_TRUE(outlet.sent.empty());
  EXPECT_GT(f.log.GetSize(), 0);
}

}  // namespace
}  // namespace velmora::engine
