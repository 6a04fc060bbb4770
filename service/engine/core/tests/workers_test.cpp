// The detection, update and notification workers driving real plug-in objects (the test
// plug-ins), called on the test's thread so every step can be checked.
#include <gtest/gtest.h>

#include "service/engine/core/ddns_update_worker.h"
#include "service/engine/core/ip_detect_worker.h"
#include "service/engine/core/notification_dispatcher.h"
#include "service/engine/core/tests/plugin_engine_fixture.h"
#include "platform/registry/registry.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/fifo_in_place.h"

namespace velmora::engine {
namespace {

using records::ListType;
using testing::NotifierSettings;
using testing::SourceSettings;
using testing::UpdateSettings;

constexpr uint32_t kAll = 0xFFFFFFFF;

// A new address is stored, published through the accounts of its method that are enabled and
// not critical, and the events whose bits are set reach the notifier with the right texts.
TEST(Workers, NewAddressFromDetectionToProviderToNotifier) {
  PluginEngineFixture f;
  EventMask mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_IP_DETECTED, true);
  plugins::EnableEvent(mask, plugins::EVT_DDNS_UPDATE_OK, true);
  f.settings.SetEventMask(mask);
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "Home", SourceSettings("203.0.113.7"))));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(2, "Other", SourceSettings("198.51.100.2"))));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "enabled", UpdateSettings(2, "good"))));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "disabled", UpdateSettings(2, "x"), false)));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "critical", UpdateSettings(2, "x"), true, 4)));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(2, 2, "other method", UpdateSettings(2, "x"))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail", NotifierSettings(false))));
  EngineFixture::Drain(f.ddns);  // the adds' own updates

  IpDetectWorker detect(f.engine);
  AccountUpdateLocks locks;
  DdnsUpdateWorker update(f.engine, locks);
  NotificationDispatcher notify(f.engine);

  f.engine.RunDetectionNow(1);
  auto detections = EngineFixture::Drain(f.detection);
  ASSERT_EQ(detections.size(), 1u);
  detect.Handle(detections[0]);
  EXPECT_EQ(f.ipCache.Lookup(1), "203.0.113.7");

  auto updates = EngineFixture::Drain(f.ddns);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].record->GetName(), "enabled");
  update.Handle(updates[0]);
  EXPECT_EQ(updates[0].record->GetStatus(), 2u);
  EXPECT_TRUE(f.listsChanged.Get(ListType::kDdns));
  EXPECT_FALSE(f.listsChanged.Get(ListType::kIpDetection));

  auto jobs = EngineFixture::Drain(f.notifications);
  ASSERT_EQ(jobs.size(), 2u);
  for (auto& job : jobs) notify.Handle(job);
  const std::string calls = f.PluginCalls();
  EXPECT_NE(calls.find("UpdateA DoEntryPoint 203.0.113.7 end good"), std::string::npos) << calls;
  EXPECT_NE(calls.find("NotifierA DoEntryPoint 256 host=Home data=203.0.113.7"), std::string::npos) << calls;
  EXPECT_NE(calls.find("NotifierA DoEntryPoint 262 host=enabled data=203.0.113.7"), std::string::npos) << calls;

  const std::string log = f.LogText();
  EXPECT_NE(log.find("\tHome\tIP: 203.0.113.7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: enabled\tUpdate status: OK!\tMessage: good\n"), std::string::npos) << log;
  EXPECT_EQ(f.outlet.sent.size(), 2u);  // MSG_LAST_IP, MSG_DDNS_STATUS
  EXPECT_EQ(f.outlet.sent[0].code, wire::MSG_LAST_IP);
  EXPECT_EQ(f.outlet.sent[0].data, (std::vector<uint8_t>{1, 0, 0, 0, '2', '0', '3', '.', '0', '.', '1', '1', '3', '.', '7', 0}));
  EXPECT_EQ(f.outlet.sent[1].code, wire::MSG_DDNS_STATUS);
  EXPECT_EQ(f.outlet.sent[1].data, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));

  // The same address again changes nothing: no update, no event, no log line.
  f.engine.RunDetectionNow(1);
  detections = EngineFixture::Drain(f.detection);
  detect.Handle(detections[0]);
  EXPECT_TRUE(EngineFixture::Drain(f.ddns).empty());
  EXPECT_TRUE(EngineFixture::Drain(f.notifications).empty());

  // A forced update that ends as the last one did leaves the accounts' file as it is.
  ASSERT_TRUE(f.listsChanged.TestAndClear(ListType::kDdns));
  update.Handle(updates[0]);
  EXPECT_EQ(updates[0].record->GetStatus(), 2u);
  EXPECT_FALSE(f.listsChanged.Get(ListType::kDdns));
}

// The timers are told of a look only when it gave them something: the first look (its plug-in
// object made, a new address stored), a failure; a look that finds the known address with the
// object it already had tells nothing.
TEST(Workers, DetectionTellsOfWorkOnlyWhenALookChangedSomething) {
  PluginEngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "Home", SourceSettings("203.0.113.7"))));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(2, "Broken", SourceSettings(""))));
  int told = 0;
  IpDetectWorker detect(f.engine, [&told] { ++told; });
  const auto look = [&](uint32_t method) {
    f.engine.RunDetectionNow(method);
    auto jobs = EngineFixture::Drain(f.detection);
    ASSERT_EQ(jobs.size(), 1u);
    detect.Handle(jobs[0]);
  };
  look(1);
  EXPECT_EQ(f.ipCache.Lookup(1), "203.0.113.7");
  EXPECT_EQ(told, 1);
  look(1);
  look(1);
  EXPECT_EQ(told, 1);

  // The known address gone from the cache: the same look stores it again, and tells.
  f.ipCache.Remove(1);
  look(1);
  EXPECT_EQ(told, 2);

  // A source that fails logs it, and tells at every look, its object made or not.
  look(2);
  look(2);
  EXPECT_EQ(told, 4);
}

struct SourceCase {
  const char* name;
  std::string address;  // what the source returns ("" fails)
};

class DetectionFailures : public ::testing::TestWithParam<SourceCase> {};

// A failed call, an empty text or anything but a dotted quad is a failed detection: event
// 0x101, "Error" to the log and the consoles, the cached address and the accounts untouched.
TEST_P(DetectionFailures, AreReportedAndChangeNothing) {
  PluginEngineFixture f;
  f.EnableAllEvents();
  f.ipCache.Set(1, "192.0.2.1");
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "Home", SourceSettings(GetParam().address))));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "acc", UpdateSettings(2, "ok"))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  EngineFixture::Drain(f.ddns);
  IpDetectWorker detect(f.engine);
  f.engine.RunDetectionNow(1);
  auto jobs = EngineFixture::Drain(f.detection);
  detect.Handle(jobs[0]);
  EXPECT_EQ(f.ipCache.Lookup(1), "192.0.2.1");
  EXPECT_TRUE(EngineFixture::Drain(f.ddns).empty());
  auto events = EngineFixture::Drain(f.notifications);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, plugins::EVT_IP_DETECTION_FAILED);
  EXPECT_EQ(events[0].detail->host, "Home");
  EXPECT_EQ(events[0].detail->data, "");
  EXPECT_NE(f.LogText().find("\tHome\tIP: Error\n"), std::string::npos);
  ASSERT_EQ(f.outlet.sent.size(), 1u);
  EXPECT_EQ(f.outlet.sent[0].data, (std::vector<uint8_t>{1, 0, 0, 0, 'E', 'r', 'r', 'o', 'r', 0}));
}

INSTANTIATE_TEST_SUITE_P(Table, DetectionFailures,
                         ::testing::Values(SourceCase{"call_fails", ""}, SourceCase{"not_an_address", "hello"},
                                           SourceCase{"html", "<b>1.2.3.4</b>"},
                                           SourceCase{"with_line_end", "1.2.3.4\r\n"},
                                           SourceCase{"out_of_range", "1.2.3.256"}),
                         [](const auto& tc) { return tc.param.name; });

struct Transition {
  uint32_t oldStatus;
  int16_t newStatus;
  std::vector<uint16_t> events;
};

class UpdateStatusTransitions : public ::testing::TestWithParam<Transition> {};

TEST_P(UpdateStatusTransitions, RaiseTheEventsOfTheTable) {
  PluginEngineFixture f;
  f.EnableAllEvents();
  f.ipCache.Set(1, "203.0.113.9");
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "acc", UpdateSettings(GetParam().newStatus, "m"))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  auto jobs = EngineFixture::Drain(f.ddns);
  jobs[0].record->SetStatus(GetParam().oldStatus);
  AccountUpdateLocks locks;
  DdnsUpdateWorker(f.engine, locks).Handle(jobs[0]);
  EXPECT_EQ(f.NotifiedCodes(), GetParam().events);
  EXPECT_EQ(jobs[0].record->GetStatus(), static_cast<uint32_t>(GetParam().newStatus));
  const bool retry = GetParam().newStatus == 1 || GetParam().newStatus == 3;
  EXPECT_EQ(f.ddnsRetry.Get(), retry);
}

using V = std::vector<uint16_t>;
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateStatusTransitions,
    ::testing::Values(Transition{1, 1, V{}}, Transition{1, 2, V{0x106}}, Transition{1, 3, V{0x200, 0x105}},
                      Transition{1, 4, V{0x200, 0x105}}, Transition{2, 1, V{}}, Transition{2, 2, V{0x106}},
                      Transition{2, 3, V{0x200, 0x105}}, Transition{2, 4, V{0x200, 0x105}}, Transition{3, 1, V{}},
                      Transition{3, 2, V{0x107, 0x106}}, Transition{3, 3, V{0x105}}, Transition{3, 4, V{0x105}},
                      Transition{4, 1, V{}}, Transition{4, 2, V{0x107, 0x106}}, Transition{4, 3, V{0x105}},
                      Transition{4, 4, V{0x105}},
                      // A stored status outside 1 to 4 (0 from a list file) switches to nothing.
                      Transition{0, 2, V{0x106}}, Transition{0, 3, V{0x105}}, Transition{5, 2, V{0x106}}));

TEST(Workers, WithoutAnAddressTheUpdateOnlyAsksForTheStatus) {
  PluginEngineFixture f;
  f.EnableAllEvents();
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 7, "acc", UpdateSettings(2, "m"))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  auto jobs = EngineFixture::Drain(f.ddns);
  AccountUpdateLocks locks;
  DdnsUpdateWorker(f.engine, locks).Handle(jobs[0]);
  EXPECT_EQ(jobs[0].record->GetStatus(), 1u);
  EXPECT_TRUE(f.NotifiedCodes().empty());
  EXPECT_TRUE(f.ddnsRetry.Get());
  EXPECT_EQ(f.PluginCalls().find("DoEntryPoint"), std::string::npos);
  EXPECT_NE(f.LogText().find("Account name: acc\tUpdate status: Unknown!\tMessage: Error IP in cache file. "
                             "Check IP Detection Method!"),
            std::string::npos);
}

TEST(Workers, AStatusTheProviderCannotReportIsAnErrorNeverTheOldStatus) {
  PluginEngineFixture f;
  f.ipCache.Set(1, "203.0.113.9");
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "acc", UpdateSettings(2, "m", 0, true), true, 2)));
  auto jobs = EngineFixture::Drain(f.ddns);
  AccountUpdateLocks locks;
  DdnsUpdateWorker(f.engine, locks).Handle(jobs[0]);
  EXPECT_EQ(jobs[0].record->GetStatus(), 3u);
  EXPECT_TRUE(f.ddnsRetry.Get());
  EXPECT_NE(f.LogText().find("Account name: acc\tUpdate status: Error!"), std::string::npos) << f.LogText();
}

TEST(Workers, DisabledAccountsLeaveNoTrace) {
  PluginEngineFixture f;
  f.ipCache.Set(1, "203.0.113.9");
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "off", UpdateSettings(2, "m"), false)));
  AccountUpdateLocks locks;
  DdnsUpdateWorker worker(f.engine, locks);
  for (auto& job : EngineFixture::Drain(f.ddns)) worker.Handle(job);
  EXPECT_EQ(f.PluginCalls(), "");
  EXPECT_EQ(f.LogText(), "");
  EXPECT_TRUE(f.outlet.sent.empty());
}

// An account whose provider's worker cannot be made is not dropped without a word: no installed
// provider has its id, or the class registry cannot be read (here a FIFO in its place, which
// must not hold the worker either). Its status becomes Error, the log line and the events say
// so, the consoles hear it, and it is retried as after any error.
TEST(Workers, AnAccountWhoseProviderCannotBeMadeSaysWhy) {
  PluginEngineFixture f;
  f.EnableAllEvents();
  f.ipCache.Set(1, "203.0.113.9");
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(77, 1, "no class", UpdateSettings(2, "m"), true, 2)));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "registry gone", UpdateSettings(2, "m"), true, 2)));
  auto jobs = EngineFixture::Drain(f.ddns);
  ASSERT_EQ(jobs.size(), 2u);
  f.NotifiedCodes();
  AccountUpdateLocks locks;
  DdnsUpdateWorker worker(f.engine, locks);
  worker.Handle(jobs[0]);

  testing::FifoInPlace fifo(registry::HiveFile(registry::HiveId::ClassesRoot));
  ASSERT_TRUE(fifo.ok());
  EXPECT_TRUE(fifo.FinishesWithin([&] { worker.Handle(jobs[1]); }, std::chrono::seconds(10)));

  EXPECT_EQ(f.PluginCalls(), "");
  const std::string log = f.LogText();
  EXPECT_NE(log.find("Account name: no class\tUpdate status: Error!\tMessage: no installed provider has the "
                     "account's provider id 77"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Account name: registry gone\tUpdate status: Error!\tMessage: the provider cannot be created: "
                     "registry file " + fifo.path() + " is not a regular file"),
            std::string::npos)
      << log;
  for (const auto& job : jobs) EXPECT_EQ(job.record->GetStatus(), 3u);
  EXPECT_EQ(f.NotifiedCodes(),
            (std::vector<uint16_t>{plugins::EVT_DDNS_UPDATE_SWITCHED_TO_FAILED, plugins::EVT_DDNS_UPDATE_FAILED,
                                   plugins::EVT_DDNS_UPDATE_SWITCHED_TO_FAILED, plugins::EVT_DDNS_UPDATE_FAILED}));
  ASSERT_EQ(f.outlet.sent.size(), 2u);
  EXPECT_EQ(f.outlet.sent[1].code, wire::MSG_DDNS_STATUS);
  EXPECT_TRUE(f.ddnsRetry.Get());
}

struct RetryCase {
  int32_t limit;
  size_t retries;
};

class RetryLimits : public ::testing::TestWithParam<RetryCase> {};

// A failing account is tried again at most `limit` times, one per detection tick, and not again
// until an update ends OK or Critical.
TEST_P(RetryLimits, BoundTheRetriesOfAFailingAccount) {
  PluginEngineFixture f;
  f.settings.SetRetryLimit(GetParam().limit);
  f.ipCache.Set(1, "203.0.113.9");
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "acc", UpdateSettings(3, "refused for now"))));
  AccountUpdateLocks locks;
  DdnsUpdateWorker worker(f.engine, locks);
  auto run = [&] {
    auto jobs = EngineFixture::Drain(f.ddns);
    for (auto& job : jobs) worker.Handle(job);
    return jobs.size();
  };
  ASSERT_EQ(run(), 1u);  // the add's update fails
  size_t retries = 0;
  for (int tick = 0; tick < 6; ++tick) {
    f.engine.OnDetectionTimer();
    retries += run();
  }
  EXPECT_EQ(retries, GetParam().retries);

  // An OK resets the counter: the next failure is retried again.
  auto& account = f.engine.Accounts().Entries()[0];
  auto fields = account.record->Snapshot();
  fields.settings = records::ByteString::FromBytes(UpdateSettings(2, "ok"));
  account.record->Replace(fields);
  f.engine.RunDdnsNow(kAll);
  run();
  EXPECT_EQ(account.record->GetStatus(), 2u);
  fields.settings = records::ByteString::FromBytes(UpdateSettings(3, "failing"));
  account.record->Replace(fields);
  f.engine.RunDdnsNow(kAll);
  run();
  f.engine.OnDetectionTimer();
  EXPECT_EQ(run(), GetParam().limit > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, RetryLimits,
                         ::testing::Values(RetryCase{0, 0}, RetryCase{1, 1}, RetryCase{3, 3}),
                         [](const auto& tc) { return "limit_" + std::to_string(tc.param.limit); });

TEST(Workers, CriticalAccountsAreSkippedByAddressChangesAndForcedUpdatesButNotByRunNow) {
  PluginEngineFixture f;
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "crit", UpdateSettings(2, "ok"), true, 4)));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "off", UpdateSettings(2, "ok"), false, 2)));
  EngineFixture::Drain(f.ddns);
  f.engine.QueueUpdatesForMethod(1);
  EXPECT_TRUE(EngineFixture::Drain(f.ddns).empty());
  f.settings.SetForcedUpdateDays(1);
  f.engine.OnDailyTimer();
  const auto forced = EngineFixture::Drain(f.ddns);
  ASSERT_EQ(forced.size(), 1u);  // the disabled one: its worker tests the flag
  EXPECT_EQ(forced[0].record->GetName(), "off");
  f.engine.RunDdnsNow(1);
  EXPECT_EQ(EngineFixture::Drain(f.ddns).size(), 1u);
}

TEST(Workers, SwitchingUpdatingOffForAllAccounts) {
  PluginEngineFixture f;
  for (const char* n : {"a", "b", "c"}) f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, n)));
  f.engine.DeleteListItem(ListType::kDdns, 3);
  EXPECT_TRUE(f.engine.SetAccountsUpdated(kAllAccounts, false));
  EXPECT_FALSE(f.engine.Accounts().Entries()[0].record->IsUpdateEnabled());
  EXPECT_FALSE(f.engine.Accounts().Entries()[1].record->IsUpdateEnabled());
  EXPECT_TRUE(f.engine.Accounts().Entries()[2].record->IsUpdateEnabled());  // deleted: untouched
  EXPECT_TRUE(f.engine.SetAccountsUpdated(AccountWithId(2), true));
  EXPECT_TRUE(f.engine.AccountUpdated(AccountWithId(2)));
  EXPECT_FALSE(f.engine.SetAccountsUpdated(AccountWithId(9), true));
  EXPECT_TRUE(f.engine.FailoverAccounts("b", true));
  EXPECT_FALSE(f.engine.FailoverAccounts("B", true));
}

// Two methods of one plug-in class share the cached object, which always runs with the settings
// of the method whose job it is running.
TEST(Workers, ItemsOfOneClassNeverRunWithEachOthersSettings) {
  PluginEngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "first", SourceSettings("192.0.2.1"))));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "second", SourceSettings("192.0.2.2"))));
  IpDetectWorker detect(f.engine);
  auto& methods = f.engine.Methods().Entries();
  for (int round = 0; round < 2; ++round) {
    for (auto& entry : methods) {
      DetectionJob job = entry;
      job.jobKind = JOB_RUN;
      detect.Handle(job);
    }
  }
  std::vector<std::string> addresses;
  for (const auto& m : f.outlet.sent) addresses.emplace_back(m.data.begin() + 4, m.data.end() - 1);
  EXPECT_EQ(addresses, (std::vector<std::string>{"192.0.2.1", "192.0.2.2", "192.0.2.1", "192.0.2.2"}));
}

// After a purge resets a class's object, a live method of that class still gets its settings.
TEST(Workers, APurgeResetNeverLeavesALiveItemUnconfigured) {
  PluginEngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "kept", SourceSettings("192.0.2.1"))));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "gone", SourceSettings("192.0.2.2"))));
  IpDetectWorker detect(f.engine);
  auto runFirst = [&] {
    DetectionJob job = f.engine.Methods().Entries()[0];
    job.jobKind = JOB_RUN;
    detect.Handle(job);
  };
  runFirst();
  f.engine.Methods().Entries()[1].deleted = true;  // as a delete marks it
  f.engine.Methods().Entries()[1].deletedAt = f.now;
  f.now += 60;
  ASSERT_TRUE(f.engine.PurgeDetectionMethods(f.now));
  for (auto& reset : EngineFixture::Drain(f.detection)) detect.Handle(reset);
  f.outlet.sent.clear();
  runFirst();
  ASSERT_EQ(f.outlet.sent.size(), 1u);
  EXPECT_EQ(std::string(f.outlet.sent[0].data.begin() + 4, f.outlet.sent[0].data.end() - 1), "192.0.2.1");
}

TEST(Workers, AChangedMethodHandsItsSettingsToThePluginOnce) {
  PluginEngineFixture f;
  f.settings.SetProxy("proxy.example:8080");
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "web", SourceSettings("192.0.2.1"))));
  IpDetectWorker detect(f.engine);
  for (int i = 0; i < 2; ++i) {
    f.engine.RunDetectionNow(1);
    for (auto& job : EngineFixture::Drain(f.detection)) detect.Handle(job);
  }
  EXPECT_EQ(f.PluginCalls(),
            "SourceA InitData\nSourceA SetProxy proxy.example:8080\nSourceA SetData 192.0.2.1\n"
            "SourceA DoEntryPoint\nSourceA DoEntryPoint\n");
}

// Setting, changing or clearing the service's proxy reaches the cached plug-ins of methods that
// did not change, at their next run: the object configured with the old proxy is let go (a
// plug-in may keep a proxy once given) and a fresh one gets the new proxy, or none, with the
// method's settings. An unchanged proxy leaves the object as it is.
TEST(Workers, AProxyChangeReachesEveryCachedPluginAtItsNextRun) {
  PluginEngineFixture f;
  EventMask mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_VERSION_AVAILABLE, true);
  f.settings.SetEventMask(mask);
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "web", SourceSettings("192.0.2.1"))));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail", NotifierSettings(false))));
  IpDetectWorker detect(f.engine);
  NotificationDispatcher notify(f.engine);
  const auto runBoth = [&] {
    f.engine.RunDetectionNow(1);
    for (auto& job : EngineFixture::Drain(f.detection)) detect.Handle(job);
    f.engine.PostEvent(plugins::EVG_VERSION, plugins::EVT_NEW_VERSION_AVAILABLE, std::nullopt);
    for (auto& job : EngineFixture::Drain(f.notifications)) notify.Handle(job);
    const std::string calls = f.PluginCalls();
    f.ClearPluginCalls();
    return calls;
  };
  const std::string run = "SourceA DoEntryPoint\nNotifierA DoEntryPoint 2 host= data=\n";

  struct Step {
    const char* proxy;
    std::string calls;
  };
  const Step steps[] = {
      {"", "SourceA InitData\nSourceA SetData 192.0.2.1\nSourceA DoEntryPoint\n"
           "NotifierA InitData\nNotifierA SetData\nNotifierA DoEntryPoint 2 host= data=\n"},
      {"", run},  // nothing changed
      {"first.proxy:3128",
       "SourceA InitData\nSourceA InitData\nSourceA SetProxy first.proxy:3128\nSourceA SetData 192.0.2.1\n"
       "SourceA DoEntryPoint\nNotifierA InitData\nNotifierA InitData\nNotifierA SetProxy first.proxy:3128\n"
       "NotifierA SetData\nNotifierA DoEntryPoint 2 host= data=\n"},
      {"first.proxy:3128", run},
      {"second.proxy:8080",
       "SourceA InitData\nSourceA InitData\nSourceA SetProxy second.proxy:8080\nSourceA SetData 192.0.2.1\n"
       "SourceA DoEntryPoint\nNotifierA InitData\nNotifierA InitData\nNotifierA SetProxy second.proxy:8080\n"
       "NotifierA SetData\nNotifierA DoEntryPoint 2 host= data=\n"},
      {"", "SourceA InitData\nSourceA InitData\nSourceA SetData 192.0.2.1\nSourceA DoEntryPoint\n"
           "NotifierA InitData\nNotifierA InitData\nNotifierA SetData\nNotifierA DoEntryPoint 2 host= data=\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.proxy);
    f.settings.SetProxy(step.proxy);
    EXPECT_EQ(runBoth(), step.calls);
  }
}

TEST(Workers, NotifierFailuresAreLoggedWithTheEventAndItsTexts) {
  PluginEngineFixture f;
  EventMask mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_VERSION_AVAILABLE, true);
  f.settings.SetEventMask(mask);
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail", NotifierSettings(true))));
  f.engine.PostEvent(plugins::EVG_VERSION, plugins::EVT_NEW_VERSION_AVAILABLE, std::nullopt);
  f.engine.PostEvent(plugins::EVG_IP_DETECTION, plugins::EVT_NEW_IP_DETECTED, NotifyDetail{"h", "d"});  // masked
  NotificationDispatcher notify(f.engine);
  auto jobs = EngineFixture::Drain(f.notifications);
  ASSERT_EQ(jobs.size(), 1u);
  notify.Handle(jobs[0]);
  EXPECT_NE(f.LogText().find("Failed to send a notification for event <New version available> with parameters: "
                             "<> and <>. Error: notifier refused"),
            std::string::npos)
      << f.LogText();
}

TEST(Workers, TheDefaultMaskNotifiesNothing) {
  PluginEngineFixture f;
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  for (const auto& row : plugins::kEventTable) f.engine.PostEvent(row.group, row.code, std::nullopt);
  EXPECT_TRUE(EngineFixture::Drain(f.notifications).empty());
}

}  // namespace
}  // namespace velmora::engine
