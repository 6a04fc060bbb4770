// The detection thread, two update threads and the notification thread on real pools, with the
// engine changing under them. Run under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "service/engine/core/ddns_update_worker.h"
#include "service/engine/core/ip_detect_worker.h"
#include "service/engine/core/notification_dispatcher.h"
#include "service/engine/core/tests/plugin_engine_fixture.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using records::ListType;

template <typename Job>
void WaitEmpty(RecordQueue<Job>& queue) {
  while (queue.Size() > 0) std::this_thread::sleep_for(2ms);
}

// An account's lock keeps a second update of it waiting, lets updates of other accounts pass,
// and is gone once nobody holds or waits for it: the locks never pile up with the accounts.
TEST(AccountUpdateLocks, HoldOneAccountApartAndLastNoLongerThanItsUpdates) {
  AccountUpdateLocks locks;
  auto a = std::make_shared<DdnsAccount>();
  auto b = std::make_shared<DdnsAccount>();
  std::atomic<bool> secondHasA{false};
  std::thread second;
  {
    auto held = locks.Acquire(a);
    auto other = std::async(std::launch::async, [&] { auto heldB = locks.Acquire(b); });
    EXPECT_EQ(other.wait_for(5s), std::future_status::ready);
    second = std::thread([&] {
      auto heldA = locks.Acquire(a);
      secondHasA = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondHasA.load());
    EXPECT_EQ(locks.Tracked(), 1u);  // a, held and waited for; b is gone again
  }
  second.join();
  EXPECT_TRUE(secondHasA.load());
  EXPECT_EQ(locks.Tracked(), 0u);

  std::vector<std::shared_ptr<DdnsAccount>> many(1000);
  for (auto& account : many) {
    account = std::make_shared<DdnsAccount>();
    auto held = locks.Acquire(account);
  }
  EXPECT_EQ(locks.Tracked(), 0u);
}

TEST(WorkerThreads, UpdatesOfOneAccountNeverOverlapAndTheNewestAddressIsPublishedLast) {
  PluginEngineFixture f;
  f.EnableAllEvents();
  AccountUpdateLocks locks;
  WorkerPool<DetectionJob> detection([&] { return std::make_unique<IpDetectWorker>(f.engine); });
  WorkerPool<UpdateJob> updates([&] { return std::make_unique<DdnsUpdateWorker>(f.engine, locks); });
  WorkerPool<NotificationJob> notifications([&] { return std::make_unique<NotificationDispatcher>(f.engine); });
  f.engine.RegisterQueue(7, &detection.Queue());
  f.engine.RegisterQueue(8, &updates.Queue());
  f.engine.RegisterQueue(9, &notifications.Queue());
  detection.Start(1);
  updates.Start(2);
  notifications.Start(1);

  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "web", testing::SourceSettings("192.0.2.0"))));
  for (const char* name : {"acc1", "acc2", "acc3"})
    f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, name, testing::UpdateSettings(2, name, 1))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));

  std::string last;
  for (int round = 1; round <= 25; ++round) {
    last = "192.0.2." + std::to_string(round);
    f.engine.ModifyListItem(ListType::kIpDetection, Bytes(Method(1, "web", testing::SourceSettings(last))));
    f.engine.RunDetectionNow(1);
    f.engine.RunDdnsNow(0xFFFFFFFF);
    std::this_thread::sleep_for(1ms);
  }
  WaitEmpty(detection.Queue());
  detection.Stop();  // its last job may still queue updates
  WaitEmpty(updates.Queue());
  updates.Stop();
  WaitEmpty(notifications.Queue());
  notifications.Stop();

  EXPECT_EQ(f.ipCache.Lookup(1), last);
  // Per account: begin and end alternate, and the last address published is the newest.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> calls;  // account -> (phase, address)
  std::istringstream lines(f.PluginCalls());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string cls, call, address, phase, account;
    words >> cls >> call >> address >> phase >> account;
    if (cls == "UpdateA" && call == "DoEntryPoint") calls[account].emplace_back(phase, address);
  }
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& [account, sequence] : calls) {
    ASSERT_FALSE(sequence.empty()) << account;
    for (size_t i = 0; i < sequence.size(); ++i) {
      EXPECT_EQ(sequence[i].first, i % 2 == 0 ? "begin" : "end") << account << " call " << i;
    }
    EXPECT_EQ(sequence.back().second, last) << account;
  }
  for (const auto& entry : f.engine.Accounts().Entries()) EXPECT_EQ(entry.record->GetStatus(), 2u);
}

}  // namespace
}  // namespace velmora::engine
