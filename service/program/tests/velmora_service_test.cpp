// The service's objects as the velmora program builds them, in this process, with the engine's
// clock in the test's hands: the check timer runs the due checks minute after minute, as the
// service thread would, without waiting real minutes.
#include "service/program/velmora_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/stop/stop_signal.h"
#include "protocol/wire/message_codes.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/registry_values.h"
#include "testsupport/console/console_client.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/plugins/test_plugins.h"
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

// Sets the console port of the services the test builds under the current machine root; false
// when the registry refused it.
bool SetConsolePort(uint16_t port) {
  registry::Key key;
  return registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok() &&
         key.SetString("ServerPort", std::to_string(port)).ok();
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
  ASSERT_TRUE(SetConsolePort(testing::FreeTcpPort()));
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

// One item in a service whose timers follow a clock the test moves in quarter-second steps (a
// loop that wakes a moment after each tick, as a real one does), with the engine's whole seconds
// following the same clock. Returns the moments (engine seconds) the last item of the item's list
// was scheduled at until `span` has passed: the item's, and those of any a console added after it.
struct TimedItem {
  ListType list;
  int32_t interval;  // seconds for a method, minutes for a check
  int64_t gap;       // seconds between two runs: the interval rounded up to whole ticks
  // A method whose source finds the address it found before: after the first, its runs give the
  // timers nothing, so the detection timer stays deferred from one run to the next. Otherwise
  // each run fails, and its failure brings the deferred timers back at once.
  bool knownAddress = false;
};

// The engine's second at which the stepped clock starts.
constexpr int64_t kEpoch = 1'700'000'000;

// What a console logged in with the password "pw" does while the stepped clock stands at `at`.
struct ConsoleAt {
  std::chrono::seconds at{};
  std::function<void(testing::ConsoleClient&)> act;
};

std::vector<int64_t> RunsOnSteppedClock(const TimedItem& item, std::chrono::seconds span,
                                        const ConsoleAt& console = {}) {
  testing::TempMachineRoot root;
  const uint16_t port = testing::FreeTcpPort();
  EXPECT_TRUE(SetConsolePort(port));
  if (item.knownAddress) testing::InstallTestPlugins();

  const auto start = service::EventLoop::Clock::now();
  // The timers start 0.1 s in (and up to a second later, to fall mid-second by the real wall
  // clock): each tick is seen at the step after it, as late at every tick.
  std::atomic<service::EventLoop::Clock::duration> elapsed{100ms};
  // The engine's seconds begin 0.4 s before the loop's.
  VelmoraService service([&] {
    return kEpoch + std::chrono::floor<std::chrono::seconds>(elapsed.load() + 400ms).count();
  });
  service::EventLoop loop([&] { return start + elapsed.load(); });
  EXPECT_EQ(service.Start(loop), com::S_OK);
  if (console.act) service.Settings().SetConsolePassword("pw");
  if (item.list == ListType::kIpDetection && item.knownAddress) {
    // The test plug-ins' source 1 answers the address of its settings at once.
    EXPECT_TRUE(service.Engine().AddListItem(
        item.list, Bytes(Method(1, "method", testing::SourceSettings("198.51.100.1"), item.interval))));
  } else if (item.list == ListType::kIpDetection) {
    // No module answers the plug-in id: each run fails at once, as a method's quick run ends.
    EXPECT_TRUE(service.Engine().AddListItem(item.list, Bytes(Method(7, "method", {}, item.interval))));
  } else {
    records::HttpCheckFields fields;  // a closed port: each run fails at once
    fields.url = records::ByteString::FromText("http://127.0.0.1:" + std::to_string(testing::FreeTcpPort()) + "/");
    fields.check.interval = item.interval;
    EXPECT_TRUE(service.Engine().AddListItem(item.list, Bytes(fields)));
  }
  std::thread thread([&] { loop.Run(); });

  std::vector<int64_t> runs;
  bool consoleDone = !console.act;
  for (int step = 1; elapsed.load() < span; ++step) {
    elapsed = step * std::chrono::duration_cast<service::EventLoop::Clock::duration>(250ms);
    if (!consoleDone && elapsed.load() >= console.at) {
      consoleDone = true;
      testing::ConsoleClient client;
      EXPECT_TRUE(client.Connect(port) && client.Login("pw"));
      console.act(client);
    }
    // Whatever came due has run once a task posted from a task runs: that is the loop's next
    // pass, after the timers of this one.
    std::promise<void> done;
    loop.Post([&] { loop.Post([&] { done.set_value(); }); });
    done.get_future().wait();
    int64_t lastRun = 0;
    {
      ScopedLock lock(service.Engine().Lock());
      lastRun = item.list == ListType::kIpDetection ? service.Engine().Methods().Entries().back().lastRun
                                                    : service.Engine().HttpChecks().Entries().back().lastRun;
    }
    if (lastRun != 0 && (runs.empty() || runs.back() != lastRun)) {
      runs.push_back(lastRun);
      // The clock stands while the run's job ends and its end reaches the loop (which brings the
      // deferred timers back), as both happen within moments of a real tick. Were they later, they
      // could hide a skipped tick, never make a run that is not due.
      std::this_thread::sleep_for(200ms);
    }
  }
  loop.Quit();
  thread.join();
  service.Shutdown();
  stop::LowerStopForTests();
  return runs;
}

// A detection method runs at the first 30 s tick at or after its interval has passed since its
// previous run, and a check at the first minute tick, although the service defers its timers
// while they have nothing to do: every interval comes round in exactly its whole ticks, run after
// run, never a tick later, whether the timers stay deferred from one run to the next or are
// brought back by each run's end.
TEST(VelmoraService, EveryMethodAndCheckRunsAtTheTickItComesDue) {
  // Methods of one minute, a minute and a half, 100 s (between two ticks) and ten minutes (the
  // shortest the web page takes, and the longest deferral); checks of one, five and ten minutes.
  const TimedItem items[] = {
      {ListType::kIpDetection, 60, 60},         {ListType::kIpDetection, 90, 90},
      {ListType::kIpDetection, 100, 120},       {ListType::kIpDetection, 600, 600},
      {ListType::kIpDetection, 60, 60, true},   {ListType::kIpDetection, 100, 120, true},
      {ListType::kIpDetection, 600, 600, true}, {ListType::kHttp, 1, 60},
      {ListType::kHttp, 5, 300},                {ListType::kHttp, 10, 600},
  };
  for (const TimedItem& item : items) {
    SCOPED_TRACE(::testing::Message() << "list " << static_cast<int>(item.list) << ", interval " << item.interval
                                      << (item.knownAddress ? ", known address" : ""));
    // The run at the add or the first tick, then three gaps.
    const std::vector<int64_t> runs = RunsOnSteppedClock(item, std::chrono::seconds(3 * item.gap + 130));
    ASSERT_GE(runs.size(), 4u);
    // From the second run on, run after run.
    for (size_t run = 2; run < runs.size(); ++run) EXPECT_EQ(runs[run] - runs[run - 1], item.gap) << run;
  }
}

// What a console does brings a deferred detection timer back: with a ten-minute method that found
// its known address, the timer sleeps until that method is due again; a minute method a console
// adds meanwhile runs at the next 30 s tick, not when the ten minutes are over, and then every
// minute.
TEST(VelmoraService, AMethodAConsoleAddsRunsAtTheNextTickOfADeferredTimer) {
  constexpr auto kAdded = 100s;
  const std::vector<int64_t> runs =
      RunsOnSteppedClock({ListType::kIpDetection, 600, 600, true}, kAdded + 30s + 3 * 60s + 10s,
                         {kAdded, [](testing::ConsoleClient& console) {
                            // The test plug-ins' source 2 (the first method has source 1).
                            EXPECT_TRUE(console.Send(wire::MSG_IPDET_ADD,
                                                     Bytes(Method(2, "added", testing::SourceSettings("198.51.100.2"), 60))));
                            EXPECT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_IPDET_ADD));
                          }});
  // The first method's run at the first tick, then the added one's: four runs a minute apart.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_LT(runs[0], kEpoch + kAdded.count());
  EXPECT_GT(runs[1], kEpoch + kAdded.count());
  EXPECT_LE(runs[1], kEpoch + kAdded.count() + 30);
  for (size_t run = 2; run < runs.size(); ++run) EXPECT_EQ(runs[run] - runs[run - 1], 60) << run;
}

// The inode of a file (0 when there is none): every atomic write replaces it.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A stop writes the lists whose items changed since the last save tick, and no other: a link
// check's status stored by its worker reaches the disk, while the list of a paused ping check
// added (and written) before is left as it stands and a list that never had an item is not made.
TEST(VelmoraService, AStopWritesTheListsThatChangedAndNoOther) {
  testing::TempMachineRoot root;
  ASSERT_TRUE(SetConsolePort(testing::FreeTcpPort()));
  HttpTestServer healthy;
  healthy.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });

  VelmoraService service;
  service::EventLoop loop;  // never run: no save tick comes
  ASSERT_EQ(service.Start(loop), com::S_OK);
  ASSERT_TRUE(service.Engine().AddListItem(ListType::kIcmp, Bytes(Icmp("paused", 1, true))));
  ASSERT_TRUE(service.Engine().AddListItem(ListType::kHttp, HttpCheck(healthy.Url("/"))));
  const auto linkStatus = [&] {
    ScopedLock lock(service.Engine().Lock());
    return service.Engine().HttpChecks().Entries().front().record->GetStatus();
  };
  ASSERT_TRUE(WaitUntil([&] { return linkStatus() == records::kCheckOk; }, 20s));  // run as it was added
  const std::string data = service.Settings().GetDataFolder();
  const auto path = [&](ListType list) { return data + std::string(records::ListFileName(list)); };
  const ino_t ping = InodeOf(path(ListType::kIcmp));
  const ino_t link = InodeOf(path(ListType::kHttp));
  ASSERT_NE(ping, 0u);
  ASSERT_NE(link, 0u);
  ASSERT_EQ(InodeOf(path(ListType::kFtp)), 0u);

  service.Shutdown();
  stop::LowerStopForTests();
  EXPECT_EQ(InodeOf(path(ListType::kIcmp)), ping);
  EXPECT_NE(InodeOf(path(ListType::kHttp)), link);
  EXPECT_EQ(InodeOf(path(ListType::kFtp)), 0u);
  const auto bytes = persist::ReadFile(path(ListType::kHttp)).value_or(std::vector<uint8_t>{});
  const auto links = DecodeList<engine::HttpCheck>(bytes, ListType::kHttp);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]->GetStatus(), records::kCheckOk);
}

// A standalone service without items sleeps through the ticks that would find nothing to do, and
// whatever may give a timer work brings its ticks back. With every period cut to a fraction of a
// second (the daily one left long), the loop wakes a handful of times in two seconds, not dozens;
// settings changed behind the service's back are not written while the save timer sleeps, and
// are written once a console's request has woken the timers.
TEST(VelmoraService, AnIdleServiceSleepsThroughEmptyTicksUntilARequestWakesItsTimers) {
  testing::TempMachineRoot root;
  const uint16_t port = testing::FreeTcpPort();
  ASSERT_TRUE(SetConsolePort(port));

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
