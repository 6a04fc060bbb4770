// A greeting check whose stored time-out is as long as the record allows (0xFFFFFFFF seconds)
// against a server that never greets: the worker the service builds gives up after 60 s, logs
// that cause, and the record keeps the time-out it had.
#include <gtest/gtest.h>

#include <chrono>

#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/monitor/checks/check_workers.h"
#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::checks {
namespace {

using namespace std::chrono_literals;

TEST(CheckWorkers, AStoredTimeOutIsCutToSixtySecondsWhenTheCheckRuns) {
  pair::PairFixture f;
  testing::ScriptedLineServer silent({testing::LineStep::StopReading(120s)});
  auto fields = records::NewGreetingCheckFields(records::ListType::kFtp);
  fields.host = records::ByteString::FromText("127.0.0.1");
  fields.port = silent.port();
  fields.timeout = 0xFFFFFFFF;
  engine::GreetingJob job;
  job.record = std::make_shared<engine::GreetingCheck>(records::ListType::kFtp, fields);
  job.id = 1;

  const auto started = std::chrono::steady_clock::now();
  GreetingCheckWorkers(f.engine, f.pair, records::ListType::kFtp)()->Handle(job);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_GE(took, std::chrono::seconds(kMaxProbeTimeoutSeconds) - 100ms);
  EXPECT_LT(took, std::chrono::seconds(kMaxProbeTimeoutSeconds) + 10s);
  EXPECT_EQ(job.record->GetStatus(), records::kCheckFailed);
  EXPECT_EQ(job.record->GetTimeout(), 0xFFFFFFFFu);
  const std::string log = f.LogText();
  EXPECT_NE(log.find("FTP check failed for server: 127.0.0.1 (time-out after 60 s)"), std::string::npos) << log;
  silent.Stop();
}

}  // namespace
}  // namespace velmora::checks
