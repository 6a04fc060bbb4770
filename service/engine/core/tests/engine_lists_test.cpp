/*
 * Tests how the engine keeps its monitored lists: id numbering, loading, deleting, purging and
 * saving lists. It also covers when adds, modifies, timer ticks and events put jobs on the pools'
 * queues. It checks which next-due moments the engine reports. Each test builds a fresh
 * EngineFixture, acts through the engine, then drains queues or reads list files to check the
 * effects.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"

namespace velmora::engine {
namespace {

using records::ListType;

// Decodes each record the console would be sent and formats it as "name#id"; a name that does not
// read as text shows as "?".
std::vector<std::string> AccountNames(MonitorEngine& engine) {
  std::vector<std::string> names;
  size_t cursor = 0;
  std::vector<uint8_t> data;
  while (engine.GetListItem(ListType::kDdns, cursor, data)) {
    persist::LeReader r(data);
    records::DdnsAccountFields f;
    records::ReadFields(r, f);
    names.push_back(f.name.CopyText().value_or("?") + "#" + std::to_string(f.id));
    ++cursor;
  }
  return names;
}

// Three accounts loaded; account 2 deleted; one added before the purge; saved; loaded again.
TEST(EngineLists, IdsThroughDeleteAddSaveAndReload) {
  EngineFixture f;
  ListEncoder file;
  for (const char* name : {"a", "b", "c"}) file.Append(DdnsAccount(Account(1, 1, name)));
  // Three records in file order get ids 1, 2 and 3 on load.
  ASSERT_TRUE(persist::WriteFileAtomic(f.settings.GetDataFolder() + "ddns.dat", std::move(file).Finish()));
  f.engine.LoadList(ListType::kDdns);
  EXPECT_EQ(AccountNames(f.engine), (std::vector<std::string>{"a#1", "b#2", "c#3"}));

  EXPECT_TRUE(f.engine.DeleteListItem(ListType::kDdns, 2));
  // A deleted item stays in the entries until purged, yet every operation already treats it as
  // absent.
  EXPECT_FALSE(f.engine.DeleteListItem(ListType::kDdns, 2));  // already gone for every operation
  const auto stored = f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "d")));
  ASSERT_TRUE(stored.has_value());
  persist::LeReader r(*stored);
  records::DdnsAccountFields added;
  records::ReadFields(r, added);
  // Three entries, deleted b included, give 3 + 1 = 4.
  EXPECT_EQ(added.id, 4u);  // entries (deleted ones included) + 1
  EXPECT_EQ(AccountNames(f.engine), (std::vector<std::string>{"a#1", "c#3", "d#4"}));

  // The add saved the list without the deleted account; the next start numbers them anew.
  EngineFixture g;
  // A second engine loads f's saved file; b is absent there, so the ids run 1, 2, 3 in file order.
  ASSERT_TRUE(persist::WriteFileAtomic(g.settings.GetDataFolder() + "ddns.dat",
                                       *persist::ReadFile(f.settings.GetDataFolder() + "ddns.dat")));
  g.engine.LoadList(ListType::kDdns);
  EXPECT_EQ(AccountNames(g.engine), (std::vector<std::string>{"a#1", "c#2", "d#3"}));
}

// A damaged list file is kept aside and logged; its whole records load and are written back at
// once, not at the next save tick.
TEST(EngineLists, AListFilePromisingMoreRecordsLoadsItsWholeRecordsAndIsKeptAside) {
  EngineFixture f;
  persist::LeWriter file;
  // The list header promises 2 records but only one follows, so the second is cut short.
  file.WriteU32(2);
  IcmpCheck(Icmp("host.example")).Write(file);
  const std::vector<uint8_t> damaged = file.Take();
  const std::string path = f.settings.GetDataFolder() + "icmp.mon";
  ASSERT_TRUE(persist::WriteFileAtomic(path, damaged));
  f.engine.LoadList(ListType::kIcmp);
  const auto& entries = f.engine.IcmpChecks().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].record->CopyHost(), "host.example");
  // The default one-minute interval is held as 60 seconds.
  EXPECT_EQ(entries[0].interval, 60.0);
  // Moved aside, then written back whole with what was read.
  const auto written = persist::ReadFile(path);
  ASSERT_TRUE(written);
  std::string damage;
  const auto saved = DecodeList<IcmpCheck>(*written, ListType::kIcmp, &damage);
  // The rewritten file decodes with no damage, so the load wrote back only the whole record.
  EXPECT_EQ(damage, "");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]->CopyHost(), "host.example");
  const std::string log = f.LogText();
  const size_t at = log.find("icmp.mon could not be read whole (record 2 of 2 is cut short); it was kept as icmp.mon.damaged-");
  ASSERT_NE(at, std::string::npos) << log;
  const size_t name = log.find("icmp.mon.damaged-", at);
  // The kept file's name runs from its prefix to the next space in the log line.
  const std::string kept = log.substr(name, log.find(' ', name) - name);
  EXPECT_EQ(persist::ReadFile(f.settings.GetDataFolder() + kept), damaged) << kept;
  // The file was rewritten during the load, so no save is left pending.
  EXPECT_FALSE(f.listsChanged.Get(ListType::kIcmp));
}

// Ids stay unique while the process runs, also after a purge shortened the list.
TEST(EngineLists, IdsAreNotReusedAfterAPurge) {
  EngineFixture f;
  for (const char* t : {"a", "b", "c"}) f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp(t)));
  ASSERT_TRUE(f.engine.DeleteListItem(ListType::kIcmp, 1));
  f.now += 60;
  ASSERT_TRUE(f.engine.PurgeDeletedItems(ListType::kIcmp, f.now));
  const auto stored = f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("d")));
  ASSERT_TRUE(stored);
  std::vector<uint32_t> ids;
  for (const auto& e : f.engine.IcmpChecks().Entries()) ids.push_back(e.id);
  // After the purge only two entries remain; counting entries + 1 would give 3, which is already
  // taken, so the new item gets 4.
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4}));
}

TEST(EngineLists, PurgeRemovesItemsAtLeastSixtySecondsAfterTheirDelete) {
  EngineFixture f;
  for (const char* t : {"a", "b", "c"}) f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp(t)));
  f.engine.DeleteListItem(ListType::kIcmp, 1);
  f.engine.DeleteListItem(ListType::kIcmp, 2);
  // A queued job keeps its record alive past the purge.
  const IcmpJob job = f.engine.IcmpChecks().Entries()[0];
  f.now += 59;
  // 59 seconds after the delete, nothing is purged yet; at 60 seconds both deleted items go.
  EXPECT_FALSE(f.engine.PurgeDeletedItems(ListType::kIcmp, f.now));
  f.now += 1;
  EXPECT_TRUE(f.engine.PurgeDeletedItems(ListType::kIcmp, f.now));
  ASSERT_EQ(f.engine.IcmpChecks().Entries().size(), 1u);
  EXPECT_EQ(f.engine.IcmpChecks().Entries()[0].id, 3u);
  EXPECT_EQ(job.record->CopyHost(), "a");
}

TEST(EngineLists, PurgingMethodsResetsTheirPluginsAndForgetsTheirAddresses) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(3, "router")));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(2, "command")));
  f.ipCache.Set(3, "198.51.100.1");
  // Detection methods and notifiers are both deleted by their plug-in id.
  f.engine.DeleteListItem(ListType::kIpDetection, 3);
  f.engine.DeleteListItem(ListType::kNotification, 2);
  f.now += 60;
  f.engine.OnListUpkeepTimer();
  const auto resets = EngineFixture::Drain(f.detection);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].jobKind, static_cast<uint32_t>(JOB_RESET));
  EXPECT_EQ(f.ipCache.Lookup(3), "");
  const auto notifierResets = EngineFixture::Drain(f.notifications);
  ASSERT_EQ(notifierResets.size(), 1u);
  EXPECT_EQ(notifierResets[0].method.jobKind, static_cast<uint32_t>(JOB_RESET));
  // The notifier reset carries code 0; the dispatcher handles resets before it checks the code.
  EXPECT_EQ(notifierResets[0].code, 0);
  EXPECT_TRUE(f.engine.Methods().Entries().empty());
  EXPECT_TRUE(f.engine.Notifiers().Entries().empty());
  // The upkeep saved both lists without them.
  EXPECT_EQ(persist::ReadFile(f.settings.GetDataFolder() + "ipdet.dat"), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// One modify scenario: the status stored before the modify, whether the target changes, whether
// the check is paused, and whether one run must be queued.
struct ModifyCase {
  const char* name;
  uint32_t storedStatus;
  bool targetChanged;
  bool paused;
  bool runs;
};

class EngineListsModifyCheck : public ::testing::TestWithParam<ModifyCase> {};

TEST_P(EngineListsModifyCheck, RunsAtOnceOnlyWhenFailedOrRetargetedAndNotPaused) {
  EngineFixture f;
  ASSERT_TRUE(f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("a"))));
  EngineFixture::Drain(f.icmp);
  // The status is set on the stored record, because the modify decision reads the status already
  // held.
  f.engine.IcmpChecks().Entries()[0].record->SetStatus(GetParam().storedStatus);
  auto changed = Icmp(GetParam().targetChanged ? "b" : "a", 5, GetParam().paused, GetParam().storedStatus);
  changed.check.id = 1;
  ASSERT_TRUE(f.engine.ModifyListItem(ListType::kIcmp, Bytes(changed)));
  EXPECT_EQ(EngineFixture::Drain(f.icmp).size(), GetParam().runs ? 1u : 0u);
  const auto& entry = f.engine.IcmpChecks().Entries()[0];
  EXPECT_EQ(entry.interval, 300.0);
  // The fail-over key follows the new target.
  EXPECT_EQ(entry.record->GetFailoverKey(), records::FailoverKeyFor(changed.target, ListType::kIcmp));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineListsModifyCheck,
    ::testing::Values(ModifyCase{"ok_same_target", 2, false, false, false},
                      ModifyCase{"ok_new_target", 2, true, false, true},
                      ModifyCase{"ok_new_target_paused", 2, true, true, false},
                      ModifyCase{"failed_same_target", 4, false, false, true},
                      ModifyCase{"failed_paused", 4, false, true, false},
                      ModifyCase{"error_same_target", 3, false, false, true},
                      ModifyCase{"no_result_same_target", 1, false, false, false}),
    [](const auto& tc) { return tc.param.name; });

TEST(EngineLists, ModifyOfAnEnabledAccountUpdatesItEvenWhenUnchanged) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "on")));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "off", {}, false)));
  // Two add jobs; after that, a modify queues a job only for the enabled account.
  EXPECT_EQ(EngineFixture::Drain(f.ddns).size(), 2u);  // an add always queues, the worker tests the flag
  auto on = Account(1, 1, "on");
  on.id = 1;
  auto off = Account(1, 1, "off", {}, false);
  off.id = 2;
  EXPECT_TRUE(f.engine.ModifyListItem(ListType::kDdns, Bytes(on)));
  EXPECT_TRUE(f.engine.ModifyListItem(ListType::kDdns, Bytes(off)));
  const auto jobs = EngineFixture::Drain(f.ddns);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, 1u);
  auto nobody = Account(1, 1, "x");
  nobody.id = 9;
  // Id 9 matches no account, so the modify is refused.
  EXPECT_FALSE(f.engine.ModifyListItem(ListType::kDdns, Bytes(nobody)));
}

TEST(EngineLists, ModifyOfAMethodMarksItChangedAndKeepsItsClass) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(2, "local", {}, 30)));
  auto& entry = f.engine.Methods().Entries()[0];
  // The flag is cleared first, so the assertion below shows the modify set it.
  entry.record->SetChanged(false);
  EXPECT_TRUE(f.engine.ModifyListItem(ListType::kIpDetection, Bytes(Method(2, "renamed", {1, 2}, 600))));
  EXPECT_TRUE(entry.record->IsChanged());
  EXPECT_EQ(entry.record->GetName(), "renamed");
  // Method intervals are given in seconds: 600 stays 600.0.
  EXPECT_EQ(entry.interval, 600.0);
  // Methods are matched by plug-in id; 3 matches nothing.
  EXPECT_FALSE(f.engine.ModifyListItem(ListType::kIpDetection, Bytes(Method(3, "other"))));
}

TEST(EngineLists, PausedChecksAreStoredButNeverRun) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("a")));
  f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("b", 1, true)));
  f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("c")));
  EXPECT_EQ(EngineFixture::Drain(f.icmp).size(), 2u);  // the paused add queues nothing
  f.engine.RunCheckNow(ListType::kIcmp, 2);
  EXPECT_TRUE(EngineFixture::Drain(f.icmp).empty());
  // 0xFFFFFFFF asks for every check; only the two unpaused ones run.
  f.engine.RunCheckNow(ListType::kIcmp, 0xFFFFFFFF);
  EXPECT_EQ(EngineFixture::Drain(f.icmp).size(), 2u);
  f.engine.RunCheckNow(ListType::kIcmp, 3);
  const auto one = EngineFixture::Drain(f.icmp);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].id, 3u);
  // The low byte of the file's record count is 3, so the paused check is saved too.
  EXPECT_EQ(persist::ReadFile(f.settings.GetDataFolder() + "icmp.mon")->at(0), 3);
}

TEST(EngineLists, DueChecksAreScheduledByTheirInterval) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kFtp, Bytes([] {
                         records::GreetingCheckFields g = records::NewGreetingCheckFields(ListType::kFtp);
                         g.host = records::ByteString::FromText("ftp.example");
                         g.check.interval = 2;
                         return g;
                       }()));
  // An interval of 0 makes the check due at every tick.
  f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("every-tick", 0)));
  EngineFixture::Drain(f.greeting[0]);
  EngineFixture::Drain(f.icmp);
  auto tick = [&] {
    f.engine.OnCheckTimer();
    return std::make_pair(EngineFixture::Drain(f.greeting[0]).size(), EngineFixture::Drain(f.icmp).size());
  };
  // The FTP check runs every 2 minutes: at 0 and at +120, not at +60.
  EXPECT_EQ(tick(), std::make_pair(size_t{1}, size_t{1}));  // last run 0: due at the first tick
  f.now += 60;
  EXPECT_EQ(tick(), std::make_pair(size_t{0}, size_t{1}));
  f.now += 60;
  EXPECT_EQ(tick(), std::make_pair(size_t{1}, size_t{1}));
}

TEST(EngineLists, EnumerationSkipsDeletedItemsAndEmptyListsYieldNothing) {
  EngineFixture f;
  size_t cursor = 0;
  std::vector<uint8_t> data;
  EXPECT_FALSE(f.engine.GetListItem(ListType::kSmtp, cursor, data));
  f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(1, "mail")));
  f.engine.DeleteListItem(ListType::kNotification, 1);
  cursor = 0;
  // The only notifier is deleted, so enumeration ends at once.
  EXPECT_FALSE(f.engine.GetListItem(ListType::kNotification, cursor, data));
}

TEST(EngineLists, AFailedSaveIsLoggedAndKeepsTheChangedFlag) {
  EngineFixture f;
  // A folder holding the file's name makes the save fail.
  ASSERT_EQ(::mkdir((f.settings.GetDataFolder() + "http.mon").c_str(), 0700), 0);
  f.engine.SaveList(ListType::kHttp);
  // The flag stays set, so the list still counts as changed after the failure.
  EXPECT_TRUE(f.listsChanged.Get(ListType::kHttp));
  EXPECT_NE(f.LogText().find("Failed to save http.mon"), std::string::npos) << f.LogText();
}

TEST(EngineLists, LastAddressesSkipDeletedMethods) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(1, "web")));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(2, "local")));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(3, "snmp")));
  f.engine.DeleteListItem(ListType::kIpDetection, 2);
  f.ipCache.Set(3, "192.0.2.3");
  std::vector<std::pair<uint32_t, std::string>> seen;
  size_t cursor = 0;
  uint32_t id = 0;
  std::string address;
  while (f.engine.GetNextMethodAddress(cursor, id, address)) {
    seen.emplace_back(id, address);
    ++cursor;
  }
  // Method 2 is skipped as deleted; method 1 has no cached address, so it reports "".
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{{1, ""}, {3, "192.0.2.3"}}));
}

// Gives the plug-in ids of the queued detection jobs, in queue order, and empties the queue.
std::vector<uint32_t> DetectionPlugins(EngineFixture& f) {
  std::vector<uint32_t> ids;
  for (const auto& job : EngineFixture::Drain(f.detection)) ids.push_back(job.record->GetProviderId());
  return ids;
}

// Each method runs when at least its interval (seconds) passed since its last run; a deleted
// method never runs.
TEST(EngineDetection, TheTimerRunsEachLiveMethodWhenItsIntervalPassed) {
  EngineFixture f;
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(5, "minute", {}, 60)));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(9, "deleted", {}, 60)));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(3, "two minutes", {}, 120)));
  ASSERT_TRUE(f.engine.DeleteListItem(ListType::kIpDetection, 9));
  EngineFixture::Drain(f.detection);

  f.engine.OnDetectionTimer();
  // Both never ran, so both are due, in list order; the deleted plug-in 9 is left out.
  EXPECT_EQ(DetectionPlugins(f), (std::vector<uint32_t>{5, 3}));
  f.now += 59;
  f.engine.OnDetectionTimer();
  EXPECT_EQ(DetectionPlugins(f), std::vector<uint32_t>{});
  f.now += 1;
  f.engine.OnDetectionTimer();
  // At +60 only the 60-second method is due; at +120 both are.
  EXPECT_EQ(DetectionPlugins(f), std::vector<uint32_t>{5});
  f.now += 60;
  f.engine.OnDetectionTimer();
  EXPECT_EQ(DetectionPlugins(f), (std::vector<uint32_t>{5, 3}));
}

// A modify that moves an account to another plug-in binds it to that plug-in's class.
// The moments the engine gives for its timed work are those at which its timers find work: a
// tick a second earlier finds none, a tick at the moment finds it. Empty lists, paused checks
// and deleted methods give no moment; a retry of the accounts is due at once.
TEST(EngineTimedWork, TheMomentsGivenAreTheFirstTicksThatFindWork) {
  EngineFixture f;
  struct Work {
    std::optional<int64_t> detection, checks, purge;
  };
  const auto next = [&f] { return Work{f.engine.NextDetectionDue(), f.engine.NextCheckDue(), f.engine.NextPurgeDue()}; };
  auto work = next();
  // An empty engine reports no moment for any of the three kinds of work.
  EXPECT_FALSE(work.detection || work.checks || work.purge);

  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(5, "minute", {}, 60)));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(9, "deleted", {}, 30)));
  f.engine.AddListItem(ListType::kIpDetection, Bytes(Method(3, "two minutes", {}, 120)));
  f.engine.AddListItem(ListType::kFtp, Bytes([] {
                         records::GreetingCheckFields g = records::NewGreetingCheckFields(ListType::kFtp);
                         g.host = records::ByteString::FromText("ftp.example");
                         g.check.interval = 3;
                         return g;
                       }()));
  f.engine.AddListItem(ListType::kIcmp, Bytes(Icmp("paused", 1, true)));
  const int64_t deleted = f.now;
  ASSERT_TRUE(f.engine.DeleteListItem(ListType::kIpDetection, 9));
  // Never run yet: due already.
  work = next();
  ASSERT_TRUE(work.detection && work.checks);
  EXPECT_LE(*work.detection, f.now);
  EXPECT_LE(*work.checks, f.now);
  // The purge is due 60 seconds after the delete.
  EXPECT_EQ(work.purge, deleted + 60);

  f.engine.OnDetectionTimer();
  f.engine.OnCheckTimer();
  EngineFixture::Drain(f.detection);
  EngineFixture::Drain(f.greeting[0]);
  work = next();
  // Detection is next due at the smallest interval (60 s); checks at 3 minutes = 180 s.
  ASSERT_EQ(work.detection, f.now + 60);
  ASSERT_EQ(work.checks, f.now + 180);

  f.now = *work.detection - 1;
  f.engine.OnDetectionTimer();
  EXPECT_EQ(DetectionPlugins(f), std::vector<uint32_t>{});
  f.now = *work.detection;
  f.engine.OnDetectionTimer();
  EXPECT_EQ(DetectionPlugins(f), std::vector<uint32_t>{5});

  f.now = *work.checks - 1;
  f.engine.OnCheckTimer();
  EXPECT_TRUE(EngineFixture::Drain(f.greeting[0]).empty());
  f.now = *work.checks;
  f.engine.OnCheckTimer();
  EXPECT_EQ(EngineFixture::Drain(f.greeting[0]).size(), 1u);

  f.now = *work.purge - 1;
  EXPECT_FALSE(f.engine.PurgeDeletedItems(ListType::kIpDetection, f.now));
  f.now = *work.purge;
  EXPECT_TRUE(f.engine.PurgeDeletedItems(ListType::kIpDetection, f.now));
  // Once nothing deleted is left, there is no purge moment.
  EXPECT_FALSE(f.engine.NextPurgeDue());

  f.ddnsRetry.Set();
  // A pending account retry makes detection due at the current time.
  EXPECT_EQ(f.engine.NextDetectionDue(), f.now);
}

TEST(EngineLists, ModifyingAnAccountsPluginIdFindsTheNewClass) {
  EngineFixture f;
  // Each (list, plug-in) pair maps to a distinct class id, so the test can see which pair was
  // looked up.
  auto classOf = [](ListType list, int32_t pluginId) {
    com::Guid guid;
    guid.data1 = static_cast<uint32_t>(static_cast<int32_t>(list) * 100 + pluginId);
    return guid;
  };
  MonitorEngine engine{EngineContext{f.settings, f.log, f.ipCache, f.listsChanged, f.ddnsRetry, [&] { return f.now; },
                                     classOf}};
  ASSERT_TRUE(engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "acc"))));
  // 801 = 8 * 100 + 1, so kDdns counts as 8 here; moving to plug-in 4 gives 804.
  EXPECT_EQ(engine.Accounts().Entries()[0].clsid.data1, 801u);
  auto moved = Account(4, 1, "acc");
  moved.id = 1;
  ASSERT_TRUE(engine.ModifyListItem(ListType::kDdns, Bytes(moved)));
  EXPECT_EQ(engine.Accounts().Entries()[0].clsid.data1, 804u);
}

// An event gives every live notification method a job of its own; a deleted one gets none.
TEST(EngineEvents, EveryLiveNotificationMethodGetsItsOwnJob) {
  EngineFixture f;
  EventMask mask{};
  // Only the code enabled by the mask is posted to notifiers.
  mask[1] = 0x40;  // 0x106, "DDNS update OK"
  f.settings.SetEventMask(mask);
  uint32_t pluginId = 0;
  for (const char* name : {"mail", "gone", "script"}) {
    f.engine.AddListItem(ListType::kNotification, Bytes(Notifier(++pluginId, name)));
  }
  // Plug-in ids 1, 2 and 3 were given in order, so "gone" is 2.
  ASSERT_TRUE(f.engine.DeleteListItem(ListType::kNotification, 2));  // by its plug-in id
  f.engine.PostEvent(1, 0x106, NotifyDetail{"acc", "192.0.2.1"});
  f.engine.PostEvent(1, 0x105, NotifyDetail{"acc", "192.0.2.1"});  // not enabled
  std::vector<std::string> names;
  for (const auto& job : EngineFixture::Drain(f.notifications)) {
    EXPECT_EQ(job.code, 0x106);
    names.push_back(job.method.record->GetName().value_or("?"));
  }
  // One job per live method in list order; the disabled code 0x105 queued nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"mail", "script"}));
}

// Retries go to the live accounts whose status is Unknown (1) or Error (3).
TEST(EngineUpdates, RetriesTakeUnknownAndFailedAccounts) {
  EngineFixture f;
  f.settings.SetRetryLimit(5);
  // Ids 1 to 5 get statuses 1, 2, 3, 4, 1; id 5 is then deleted.
  for (uint32_t status : {1u, 2u, 3u, 4u, 1u}) {
    f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "s" + std::to_string(status), {}, true, status)));
  }
  ASSERT_TRUE(f.engine.DeleteListItem(ListType::kDdns, 5));
  EngineFixture::Drain(f.ddns);
  f.ddnsRetry.Set();
  f.engine.OnDetectionTimer();
  std::vector<uint32_t> ids;
  for (const auto& job : EngineFixture::Drain(f.ddns)) ids.push_back(job.id);
  // Only ids 1 (status 1) and 3 (status 3) are retried, and the retry flag is cleared afterwards.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3}));
  EXPECT_FALSE(f.ddnsRetry.Get());
}

}  // namespace
}  // namespace velmora::engine
