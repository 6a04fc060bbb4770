// The check pools on real threads, growing as the service's do, with probes the test controls,
// while the console side modifies, runs and deletes the checks under them and the save timer
// writes the lists. Run under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"
#include "service/engine/pools/worker_pool.h"
#include "service/monitor/checks/check_worker.h"
#include "service/monitor/checks/check_workers.h"

namespace velmora::checks {
namespace {

using namespace std::chrono_literals;
using engine::Bytes;
using records::ListType;

template <typename Job>
void WaitEmpty(engine::RecordQueue<Job>& queue) {
  while (queue.Size() > 0) std::this_thread::sleep_for(2ms);
}

TEST(CheckThreads, WorkersRunWhileTheListsChange) {
  pair::PairFixture f;
  engine::FakeOutlet outlet;
  outlet.sessions = {1};
  f.engine.SetConsoleOutlet(&outlet);
  std::atomic<int> probes{0};
  // Targets that begin with "up" answer.
  auto answer = [&](const auto&, const std::string& target) {
    ++probes;
    return target.rfind("up", 0) == 0 ? probes::ProbeResult::Pass() : probes::ProbeResult::TimedOut(1);
  };
  // Each pool grows as the service's do; its workers share the record of the checks being probed.
  auto icmpRunning = std::make_shared<RunningChecks<engine::IcmpJob>>();
  auto smtpRunning = std::make_shared<RunningChecks<engine::GreetingJob>>();
  engine::WorkerPool<engine::IcmpJob> icmp([&] {
    return std::make_unique<CheckWorker<engine::IcmpCheck>>(f.engine, f.pair, ListType::kIcmp, answer, icmpRunning);
  });
  engine::WorkerPool<engine::GreetingJob> smtp([&] {
    return std::make_unique<CheckWorker<engine::GreetingCheck>>(f.engine, f.pair, ListType::kSmtp, answer, smtpRunning);
  });
  f.engine.RegisterQueue(1, &icmp.Queue());
  f.engine.RegisterQueue(6, &smtp.Queue());
  icmp.Start(1, kMaxConcurrentChecks);
  smtp.Start(1, kMaxConcurrentChecks);

  for (int i = 0; i < 4; ++i) {
    f.engine.AddListItem(ListType::kIcmp, Bytes(engine::Icmp("up" + std::to_string(i))));
    auto greeting = records::NewGreetingCheckFields(ListType::kSmtp);
    greeting.host = records::ByteString::FromText("down" + std::to_string(i));
    f.engine.AddListItem(ListType::kSmtp, Bytes(greeting));
  }
  for (int round = 0; round < 50; ++round) {
    auto changed = engine::Icmp(round % 2 ? "up-again" : "down-now");
    changed.check.id = 1;
    f.engine.ModifyListItem(ListType::kIcmp, Bytes(changed));
    f.engine.RunCheckNow(ListType::kIcmp, records::kNoId);
    f.engine.RunCheckNow(ListType::kSmtp, records::kNoId);
    if (round == 25) f.engine.DeleteListItem(ListType::kSmtp, 2);
    if (round % 10 == 0) f.engine.OnSaveTimer();
    std::this_thread::sleep_for(1ms);
  }
  WaitEmpty(icmp.Queue());
  WaitEmpty(smtp.Queue());
  icmp.Stop();
  smtp.Stop();

  EXPECT_GT(probes.load(), 8);
  {
    engine::ScopedLock lock(f.engine.Lock());
    for (const auto& entry : f.engine.IcmpChecks().Entries()) {
      if (entry.id == 1) continue;  // its last target depends on which job ran last
      EXPECT_EQ(entry.record->GetStatus(), records::kCheckOk);
    }
    for (const auto& entry : f.engine.GreetingChecks(ListType::kSmtp).Entries()) {
      EXPECT_EQ(entry.record->GetStatus(), records::kCheckFailed);
    }
  }
  std::lock_guard lock(outlet.mutex);
  EXPECT_EQ(outlet.sent.size(), static_cast<size_t>(probes.load()));  // one status per probe
}

}  // namespace
}  // namespace velmora::checks
