// The service's objects as the velmora program builds them, in this process, with the engine's
// clock in the test's hands: the check timer runs the due checks minute after minute, as the
// service thread would, without waiting real minutes.
#include "service/program/velmora_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/stop/stop_signal.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/settings/registry_values.h"
#include "testsupport/console/console_client.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/temp_root.h"

namespace velmora::program {

using namespace engine;
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::ScriptedResponse;

std::vector<uint8_t> HttpCheck(const std::string& url) {
  records::HttpCheckFields fields;
  fields.url = records::ByteString::FromText(url);
  fields.check.interval = 1;  // every minute
  return Bytes(fields);
}

template <typename Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// One healthy link and three links of a server that drips a byte every 5 s, all due every
// minute: over eight minutes the healthy link is asked for within moments of every tick of the
// check timer, while each dripping check runs its minute; no dripping check runs twice at once.
TEST(VelmoraService, AHealthyCheckReportsOnTimeEveryMinuteBesideDrippingOnes) {
  testing::TempMachineRoot root;
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok());
  ASSERT_TRUE(key.SetString("ServerPort", std::to_string(testing::FreeTcpPort())).ok());
  HttpTestServer dripping;
  dripping.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::Dripping(5s); });
  HttpTestServer healthy;
  healthy.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });

  std::atomic<int64_t> now{1'700'000'000};
  VelmoraService service([&] { return now.load(); });
  service::EventLoop loop;  // never run: the test ticks the check timer itself
  ASSERT_EQ(service.Start(loop), com::S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(service.Engine().AddListItem(ListType::kHttp, HttpCheck(dripping.Url("/"))));
  ASSERT_TRUE(service.Engine().AddListItem(ListType::kHttp, HttpCheck(healthy.Url("/"))));
  ASSERT_TRUE(WaitUntil([&] { return healthy.RequestCount() == 1; }, 10s));  // run as it was added

  constexpr int kMinutes = 8;
  for (int minute = 1; minute <= kMinutes; ++minute) {
    SCOPED_TRACE(minute);
    now += 60;
    const auto tick = std::chrono::steady_clock::now();
    service.Engine().OnCheckTimer();
    ASSERT_TRUE(WaitUntil([&] { return healthy.RequestCount() == static_cast<size_t>(minute + 1); }, 20s));
    // On time: far sooner than one dripping check (a minute), let alone three before it.
    EXPECT_LT(std::chrono::steady_clock::now() - tick, 5s);
    std::this_thread::sleep_until(tick + 3s);  // a test minute lasts 3 s
  }
  {
    ScopedLock lock(service.Engine().Lock());
    for (const auto& entry : service.Engine().HttpChecks().Entries()) {
      if (entry.record->CopyTarget() == healthy.Url("/")) {
        EXPECT_EQ(entry.record->GetStatus(), records::kCheckOk);
      }
    }
  }
  // Each dripping check is still in its first run (a minute of drips): asked for once each.
  EXPECT_EQ(dripping.RequestCount(), 3u);
  const auto stopping = std::chrono::steady_clock::now();
  service.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);  // the dripping checks end with the stop
  stop::LowerStopForTests();
}

// A standalone service without items sleeps through the ticks that would find nothing to do, and
// whatever may give a timer work brings its ticks back. With every period cut to a fraction of a
// second (the daily one left long), the loop wakes a handful of times in two seconds, not dozens;
// settings changed behind the service's back are not written while the save timer sleeps, and
// are written once a console's request has woken the timers.
TEST(VelmoraService, AnIdleServiceSleepsThroughEmptyTicksUntilARequestWakesItsTimers) {
  testing::TempMachineRoot root;
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok());
  const uint16_t port = testing::FreeTcpPort();
  ASSERT_TRUE(key.SetString("ServerPort", std::to_string(port)).ok());

  VelmoraService service(SystemNow, {100, 300, 200, 3'600'000, 200, 100, 1000});
  service::EventLoop loop;
  ASSERT_EQ(service.Start(loop), com::S_OK);
  service.Settings().SetConsolePassword("pw");
  std::thread thread([&] { loop.Run(); });
  const std::string conf = service.Settings().GetDataFolder() + "Conf.dat";
  // The first ticks write what the start changed, then every timer finds nothing more to do.
  ASSERT_TRUE(WaitUntil([&] { return !service.Settings().IsDirty(); }, 10s));
  std::this_thread::sleep_for(1s);

  const uint64_t before = loop.Wakeups();
  std::this_thread::sleep_for(2s);
  EXPECT_LE(loop.Wakeups() - before, 4u);  // twenty 100 ms ticks and more without the deferral

  ASSERT_TRUE(persist::WriteFileAtomic(conf, std::string("marker")));
  service.Settings().SetRetryLimit(7);
  std::this_thread::sleep_for(1s);  // three save periods
  EXPECT_EQ(persist::ReadTextFile(conf), "marker");

  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(port));
  ASSERT_TRUE(console.Login("pw"));
  EXPECT_TRUE(WaitUntil([&] { return persist::ReadTextFile(conf) != "marker"; }, 10s));
  EXPECT_FALSE(service.Settings().IsDirty());
  console.Close();

  loop.Quit();
  thread.join();
  service.Shutdown();
  stop::LowerStopForTests();
}

}  // namespace
}  // namespace velmora::program
