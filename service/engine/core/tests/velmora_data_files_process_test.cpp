// The service's data files against faults: damaged list files at start, a service killed while
// it saves, right after it answered or in the middle of a burst of changes, a Data folder that
// refuses writes, a password hash damaged in place, and FIFOs in place of data files and of the
// class registry, with the real velmora program under a temporary machine root.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "plugins/common/event_table.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_records.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/ipcache/ip_cache.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/fifo_in_place.h"
#include "testsupport/full_data_folder.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/process_status.h"
#include "testsupport/text_count.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;
using records::ListType;
using testing::CountOf;
using wire::MSG_ICMP_ADD;
using wire::MSG_KIND_ANSWER;
using wire::MSG_KIND_DATA;

std::vector<std::string> NamesIn(const std::string& folder, const std::string& part) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::string(e->d_name).find(part) != std::string::npos) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

Data IcmpList(int count) {
  ListEncoder encoder;
  for (int i = 0; i < count; ++i) encoder.Append(IcmpCheck(Icmp("host" + std::to_string(i), 5, true)));
  return std::move(encoder).Finish();
}

std::string Path(const testing::TempMachineRoot& root, ListType list) {
  return root.DataFolder() + std::string(records::ListFileName(list));
}

// Each damaged list file is kept aside as it was, logged, and the stop writes back exactly the
// whole records it held (no defaults for records cut short or beyond the data).
TEST(VelmoraDataFiles, DamagedListFilesAreKeptAsideAndOnlyTheirWholeRecordsLoad) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());  // makes the folders and Conf.dat
  ASSERT_EQ(velmora.Stop(), 0);

  Data cut = IcmpList(3);
  cut.resize(cut.size() - 5);  // the third record is cut short
  Data signBit = IcmpList(2);
  signBit[3] = 0x80;  // a count of 0x80000002
  std::mt19937 random(7);
  Data noise(5000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  const std::vector<std::pair<ListType, Data>> files = {
      {ListType::kIcmp, cut}, {ListType::kFtp, signBit}, {ListType::kHttp, noise}};
  for (const auto& [list, bytes] : files) ASSERT_TRUE(persist::WriteFileAtomic(Path(root, list), bytes));

  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  ASSERT_EQ(velmora.Stop(), 0);

  const std::string log = velmora.Log();
  for (const auto& [list, bytes] : files) {
    const std::string name(records::ListFileName(list));
    const auto kept = NamesIn(root.DataFolder(), name + ".damaged-");
    ASSERT_EQ(kept.size(), 1u) << name;
    EXPECT_EQ(persist::ReadFile(root.DataFolder() + kept[0]), bytes) << name;
    EXPECT_NE(log.find(name + " could not be read whole"), std::string::npos) << log;
    EXPECT_NE(log.find(kept[0]), std::string::npos) << log;
  }
  EXPECT_NE(log.find("record 3 of 3 is cut short"), std::string::npos) << log;
  EXPECT_NE(log.find("the count 2147483650 is out of range"), std::string::npos) << log;

  std::string damage;
  const auto icmp = DecodeList<IcmpCheck>(*persist::ReadFile(Path(root, ListType::kIcmp)),
                                                            ListType::kIcmp, &damage);
  EXPECT_EQ(damage, "");
  ASSERT_EQ(icmp.size(), 2u);
  EXPECT_EQ(icmp[1]->CopyTarget(), "host1");
  EXPECT_EQ(persist::ReadFile(Path(root, ListType::kFtp)), ListEncoder().Finish());
  DecodeList<HttpCheck>(*persist::ReadFile(Path(root, ListType::kHttp)), ListType::kHttp, &damage);
  EXPECT_EQ(damage, "");
}

// Temporary files of saves cut short are removed at the next start; files of other names stay.
TEST(VelmoraDataFiles, TemporaryFilesLeftByAKilledServiceAreRemovedAtTheNextStart) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());

  // Saves run with every add; the service is killed while a console adds as fast as it can.
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));
  const Data record = Bytes(Icmp(std::string(2000, 'h'), 5, true));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(console.Send(MSG_ICMP_ADD, record));
  ASSERT_TRUE(console.Expect(MSG_KIND_DATA, MSG_ICMP_ADD).has_value());
  ASSERT_EQ(::kill(velmora.Pid(), SIGKILL), 0);
  velmora.Stop();

  // What an interrupted save leaves, whether or not the kill above hit one.
  for (const char* name : {"icmp.mon.tmp.Q1w2E3", "Conf.dat.tmp.zZ9yY8"})
    ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + name, std::string(4096, 'x')));
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "notes.tmp.txt", std::string("mine")));

  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  EXPECT_EQ(NamesIn(root.DataFolder(), ".tmp.").size(), 1u) << velmora.Log();
  EXPECT_TRUE(persist::ReadFile(root.DataFolder() + "notes.tmp.txt").has_value());
  const std::string log = velmora.Log();
  EXPECT_NE(log.find("Removed icmp.mon.tmp.Q1w2E3, left by an interrupted save"), std::string::npos) << log;
  EXPECT_NE(log.find("Removed Conf.dat.tmp.zZ9yY8"), std::string::npos) << log;
  // The list written before the kill is whole: renames are atomic.
  EXPECT_TRUE(NamesIn(root.DataFolder(), ".damaged-").empty()) << log;
  ASSERT_EQ(velmora.Stop(), 0);
}

// The names (accounts) or targets (checks) of the records the service lists for `family`, asked
// on a logged-in console.
template <typename Record>
std::vector<std::string> Listed(testing::ConsoleClient& console, const wire::ListFamily& family) {
  std::vector<std::string> names;
  if (!console.Send(family.list)) return {"(not sent)"};
  while (auto m = console.Receive(500ms)) {
    if (m->Kind() != MSG_KIND_DATA || m->Code() != family.add) continue;
    persist::LeReader reader(m->Data());
    auto fields = ParseRecord<Record>(reader, static_cast<ListType>(family.listType));
    if constexpr (std::is_same_v<Record, DdnsAccount>) {
      names.push_back(fields.name.CopyText().value_or("?"));
    } else {
      names.push_back(fields.Target().CopyText().value_or("?"));
    }
  }
  return names;
}

const wire::ListFamily& Family(ListType list) {
  for (const auto& family : wire::kListFamilies) {
    if (family.listType == list) return family;
  }
  throw std::logic_error("no list family");
}

// A new console logged in to `velmora`; null when it could not log in.
std::unique_ptr<testing::ConsoleClient> LoggedInConsole(const testing::VelmoraUnderTest& velmora) {
  auto console = std::make_unique<testing::ConsoleClient>();
  if (!console->Connect(velmora.Port()) || !console->Login(velmora.Password())) return nullptr;
  return console;
}

// Kills the service at once (kill -9: no stop, no save tick), starts it again and logs a new
// console in; null when it did not come back.
std::unique_ptr<testing::ConsoleClient> KillAndRestart(testing::VelmoraUnderTest& velmora) {
  if (!velmora.Kill() || !velmora.Launch()) return nullptr;
  return LoggedInConsole(velmora);
}

// What was read from a damaged list is written back as soon as it is loaded: a list file with a
// count of 2 and one whole record, the service killed (kill -9: no stop, no save tick) right after
// it listens, and the next start still has the record, with no second file set aside.
TEST(VelmoraDataFiles, ASalvagedListSurvivesAKillRightAfterTheStart) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  Data oneOfTwo = IcmpList(1);
  oneOfTwo[0] = 2;  // the count claims a second record that is not there
  ASSERT_TRUE(persist::WriteFileAtomic(Path(root, ListType::kIcmp), oneOfTwo));

  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  auto again = KillAndRestart(velmora);
  ASSERT_TRUE(again) << velmora.Log();
  EXPECT_EQ(Listed<IcmpCheck>(*again, Family(ListType::kIcmp)), (std::vector<std::string>{"host0"}));
  EXPECT_EQ(NamesIn(root.DataFolder(), "icmp.mon.damaged-").size(), 1u) << velmora.Log();
  ASSERT_EQ(velmora.Stop(), 0);
}

// A delete is on disk before it is answered: the service killed right after the answer (no stop,
// no save timer) starts again without the deleted check and account.
TEST(VelmoraDataFiles, ADeleteAnsweredBeforeAKillStaysDeleted) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());
  auto console = LoggedInConsole(velmora);
  ASSERT_TRUE(console);
  const auto& icmp = Family(ListType::kIcmp);
  const auto& ddns = Family(ListType::kDdns);
  for (const char* target : {"kept.invalid", "deleted.invalid"}) {
    ASSERT_TRUE(console->Send(icmp.add, Bytes(Icmp(target, 5, true))));
    ASSERT_TRUE(console->Expect(MSG_KIND_DATA, icmp.add));
  }
  for (const char* name : {"kept.dyn.invalid", "deleted.dyn.invalid"}) {
    ASSERT_TRUE(console->Send(ddns.add, Bytes(Account(1, 1, name))));
    ASSERT_TRUE(console->Expect(MSG_KIND_DATA, ddns.add));
  }
  ASSERT_TRUE(console->Send(icmp.remove, wire::U32Data(2)));
  ASSERT_TRUE(console->Expect(MSG_KIND_DATA, icmp.remove));
  ASSERT_TRUE(console->Send(ddns.remove, wire::U32Data(2)));
  ASSERT_TRUE(console->Expect(MSG_KIND_DATA, ddns.remove));

  auto again = KillAndRestart(velmora);
  ASSERT_TRUE(again) << velmora.Log();
  EXPECT_EQ(Listed<IcmpCheck>(*again, icmp), (std::vector<std::string>{"kept.invalid"}));
  EXPECT_EQ(Listed<DdnsAccount>(*again, ddns), (std::vector<std::string>{"kept.dyn.invalid"}));
  ASSERT_EQ(velmora.Stop(), 0);
}

wire::ProtocolMessage IcmpRequest(uint16_t code, const std::string& target, uint32_t id = records::kNoId) {
  auto fields = Icmp(target, 5, /*paused=*/true);
  fields.check.id = id;
  return wire::ProtocolMessage(MSG_KIND_DATA, code, Bytes(fields));
}

// A started velmora with a console logged in to it, which sends a burst of changes to the ICMP
// checks.
class VelmoraBurst : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(velmora.Start());
    console = LoggedInConsole(velmora);
    ASSERT_TRUE(console);
  }

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  std::unique_ptr<testing::ConsoleClient> console;
  const wire::ListFamily& icmp = Family(ListType::kIcmp);
};

// A burst of adds, modifies and deletes from one console, every one answered, then kill -9 at
// once (no stop, no save tick): after the restart the list is exactly what was answered.
TEST_F(VelmoraBurst, EveryChangeAnsweredBeforeAKillIsThereAfterTheRestart) {
  constexpr uint32_t kAdds = 1000;
  std::vector<wire::ProtocolMessage> burst;
  std::vector<std::string> expected;
  for (uint32_t id = 1; id <= kAdds; ++id) {
    burst.push_back(IcmpRequest(icmp.add, "host-" + std::to_string(id)));
    expected.push_back("host-" + std::to_string(id));
    if (id % 50 == 0) {
      burst.push_back(IcmpRequest(icmp.modify, "changed-" + std::to_string(id), id - 1));
      expected[id - 2] = "changed-" + std::to_string(id);
      burst.emplace_back(MSG_KIND_DATA, icmp.remove, wire::U32Data(id - 2));
      expected[id - 3] = "";
    }
  }
  ASSERT_EQ(console->SendAll(burst, burst.size()).size(), burst.size());
  auto again = KillAndRestart(velmora);
  ASSERT_TRUE(again) << velmora.Log();
  std::erase(expected, "");
  EXPECT_EQ(Listed<IcmpCheck>(*again, icmp), expected);
  ASSERT_EQ(velmora.Stop(), 0);
}

// Killed in the middle of a burst of adds, while changes wait and files are written: no answered
// add is lost, nothing is added that was not asked for, in the order asked, and no list is left
// damaged.
TEST_F(VelmoraBurst, AKillInTheMiddleLosesNoAnsweredChangeAndDamagesNoList) {
  constexpr size_t kAdds = 4000;
  constexpr size_t kAnsweredBeforeTheKill = 800;
  std::vector<wire::ProtocolMessage> burst;
  std::vector<std::string> asked;
  for (size_t i = 1; i <= kAdds; ++i) {
    asked.push_back("host-" + std::to_string(i));
    burst.push_back(IcmpRequest(icmp.add, asked.back()));
  }
  const size_t answered = console->SendAll(burst, kAnsweredBeforeTheKill).size();
  ASSERT_EQ(answered, kAnsweredBeforeTheKill);
  auto again = KillAndRestart(velmora);
  ASSERT_TRUE(again) << velmora.Log();
  const auto listed = Listed<IcmpCheck>(*again, icmp);
  ASSERT_GE(listed.size(), answered);
  ASSERT_LE(listed.size(), asked.size());
  EXPECT_TRUE(std::equal(listed.begin(), listed.end(), asked.begin()));
  EXPECT_TRUE(NamesIn(root.DataFolder(), ".damaged-").empty()) << velmora.Log();
  EXPECT_EQ(velmora.Log().find("could not be read whole"), std::string::npos) << velmora.Log();
  ASSERT_EQ(velmora.Stop(), 0);
}

// The next answer is MSG_CHANGE_NOT_SAVED for `request`, its reason holding `cause`.
void ExpectNotSaved(testing::ConsoleClient& console, uint16_t request, const std::string& cause) {
  const auto answer = console.Receive();
  ASSERT_TRUE(answer) << "no answer to request " << request;
  ASSERT_EQ(answer->Kind(), MSG_KIND_ANSWER);
  ASSERT_EQ(answer->Code(), wire::MSG_CHANGE_NOT_SAVED) << "request " << request;
  const auto failure = wire::ReadChangeNotSaved(*answer);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->request, request);
  EXPECT_NE(failure->reason.find(cause), std::string::npos) << failure->reason;
}

// A setting the console changes: the request that changes it (its data), and the request that
// reads it back with the answer's data for the value before and after the change.
struct SettingChange {
  const char* name;
  uint16_t set;
  Data setData;
  uint16_t get;
  uint16_t answer;
  Data before;  // a fresh installation's value
  Data after;
};

Data Text(const std::string& text) { return Data(text.begin(), text.end()); }

// Every setting held in Conf.dat that a console changes (the password aside), each to a value
// other than a fresh installation's.
std::vector<SettingChange> SettingChanges() {
  plugins::EventMaskBytes mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_IP_DETECTED, true);
  plugins::EnableEvent(mask, plugins::EVT_DDNS_UPDATE_FAILED, true);
  const Data maskBytes(mask.begin(), mask.end());
  Data setMode = wire::U32Data(ha::HA_MODE_ACTIVE);
  const Data force = wire::U32Data(wire::kSetModeUnlessFailedOver);
  setMode.insert(setMode.end(), force.begin(), force.end());
  // The mode first: its change is written at once, and it must not carry the others to disk.
  return {
      {"high-availability mode", wire::MSG_SET_HA_MODE, setMode, wire::MSG_GET_HA_MODE, wire::MSG_HA_MODE,
       wire::U32Data(ha::HA_MODE_STANDALONE), wire::U32Data(ha::HA_MODE_ACTIVE)},
      {"retry limit", wire::MSG_SET_RETRY_LIMIT, wire::U32Data(7), wire::MSG_GET_RETRY_LIMIT, wire::MSG_RETRY_LIMIT,
       wire::U32Data(kDefaultRetryLimit), wire::U32Data(7)},
      {"log size limit", wire::MSG_SET_LOG_LIMIT, wire::U32Data(20000), wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT,
       wire::U32Data(kDefaultLogSizeLimit), wire::U32Data(20000)},
      {"proxy", wire::MSG_SET_PROXY, Text("proxy.invalid:3128"), wire::MSG_GET_PROXY, wire::MSG_PROXY, Data{},
       Text("proxy.invalid:3128")},
      {"event mask", wire::MSG_SET_EVENT_MASK, maskBytes, wire::MSG_EVENT_MASK, wire::MSG_EVENT_MASK, Data(10, 0),
       maskBytes},
      {"version-check days", wire::MSG_SET_VERSION_CHECK_DAYS, wire::U32Data(3), wire::MSG_GET_VERSION_CHECK_DAYS,
       wire::MSG_VERSION_CHECK_DAYS, wire::U32Data(kDefaultVersionCheckDays), wire::U32Data(3)},
      {"forced-update days", wire::MSG_SET_FORCED_UPDATE_DAYS, wire::U32Data(5), wire::MSG_FORCED_UPDATE_DAYS,
       wire::MSG_FORCED_UPDATE_DAYS, wire::U32Data(0), wire::U32Data(5)},
  };
}

// Asks the console for each setting: every one's answer holds `expected` of its change (the
// value before or after).
void ExpectSettings(testing::ConsoleClient& console, const std::vector<SettingChange>& changes,
                    Data SettingChange::*expected) {
  for (const SettingChange& change : changes) {
    ASSERT_TRUE(console.Send(change.get));
    const auto answer = console.Expect(MSG_KIND_DATA, change.answer);
    ASSERT_TRUE(answer) << change.name;
    EXPECT_EQ(Data(answer->Data().begin(), answer->Data().end()), change.*expected) << change.name;
  }
}

// A Data folder that refuses every write, as a read-only mount does even for root: the service
// runs in a mount namespace of its own where the folder is mounted read-only. An add, a modify,
// a delete, a standby record, a password change and each setting's change are each answered as
// not saved, with the cause; what the service holds stays as it was, and the log names the cause
// once per refused change.
TEST(VelmoraDataFiles, ChangesToAReadOnlyDataFolderAreAnsweredAsNotSaved) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  const auto& icmp = Family(ListType::kIcmp);
  ASSERT_TRUE(velmora.Start());
  {
    testing::ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));
    ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp("kept.invalid", 5, true))));
    ASSERT_TRUE(console.Expect(MSG_KIND_DATA, icmp.add));
  }
  ASSERT_EQ(velmora.Stop(), 0);
  const auto fileBefore = persist::ReadFile(root.DataFolder() + "icmp.mon");
  ASSERT_TRUE(fileBefore);

  velmora.SetExecPrefix({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                         "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                         root.DataFolder()});
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));
  ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp("refused.invalid", 5, true))));
  ExpectNotSaved(console, icmp.add, "Read-only file system");
  auto modified = Icmp("modified.invalid", 5, true);
  modified.check.id = 1;
  ASSERT_TRUE(console.Send(icmp.modify, Bytes(modified)));
  ExpectNotSaved(console, icmp.modify, "Read-only file system");
  ASSERT_TRUE(console.Send(icmp.remove, wire::U32Data(1)));
  ExpectNotSaved(console, icmp.remove, "Read-only file system");
  EXPECT_EQ(Listed<IcmpCheck>(console, icmp), (std::vector<std::string>{"kept.invalid"}));

  ASSERT_TRUE(console.Send(wire::MSG_GET_STANDBY, {}));
  const auto standbyBefore = console.Expect(MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
  ASSERT_TRUE(standbyBefore);
  ha::StandbyFields standby;
  standby.listenAtStartup = 1;
  standby.port = 43210;
  persist::LeWriter standbyBytes;
  ha::WriteStandby(standbyBytes, standby);
  ASSERT_TRUE(console.Send(wire::MSG_SET_STANDBY, standbyBytes.Take()));
  ExpectNotSaved(console, wire::MSG_SET_STANDBY, "Read-only file system");
  ASSERT_TRUE(console.Send(wire::MSG_GET_STANDBY, {}));
  const auto standbyAfter = console.Expect(MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
  ASSERT_TRUE(standbyAfter);
  EXPECT_EQ(Data(standbyAfter->Data().begin(), standbyAfter->Data().end()),
            Data(standbyBefore->Data().begin(), standbyBefore->Data().end()))
      << "the refused record did not replace the stored one";

  const std::string change = velmora.Password() + "\tnew password";
  ASSERT_TRUE(console.Send(wire::MSG_CHANGE_PASSWORD, std::vector<uint8_t>(change.begin(), change.end())));
  ExpectNotSaved(console, wire::MSG_CHANGE_PASSWORD, "Read-only file system");
  const auto settings = SettingChanges();
  for (const SettingChange& setting : settings) {
    ASSERT_TRUE(console.Send(setting.set, setting.setData)) << setting.name;
    ExpectNotSaved(console, setting.set, "Read-only file system");
  }
  ExpectSettings(console, settings, &SettingChange::before);
  testing::ConsoleClient old;
  ASSERT_TRUE(old.Connect(velmora.Port()));
  EXPECT_TRUE(old.Login(velmora.Password()));

  // The service appends the lines of a gather window together, a moment after the answers.
  const size_t refused = 5 + settings.size();
  EXPECT_TRUE(testing::WaitFor([&] { return CountOf(velmora.Log(), "Read-only file system") == refused; }, 5s));
  const std::string log = velmora.Log();
  EXPECT_EQ(CountOf(log, "A console's change to icmp.mon was not made: "), 3u) << log;
  EXPECT_EQ(CountOf(log, "A console's change to Stdby.dat was not made: "), 1u) << log;
  EXPECT_EQ(CountOf(log, "The console password was not changed: "), 1u) << log;
  EXPECT_EQ(CountOf(log, "A console's change to Conf.dat was not made: "), settings.size()) << log;
  EXPECT_EQ(CountOf(log, "Read-only file system"), refused) << log;
  velmora.Stop();

  velmora.SetExecPrefix({});
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + "icmp.mon"), fileBefore);
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  testing::ConsoleClient after;
  ASSERT_TRUE(after.Connect(velmora.Port()));
  ASSERT_TRUE(after.Login(velmora.Password()));
  EXPECT_EQ(Listed<IcmpCheck>(after, icmp), (std::vector<std::string>{"kept.invalid"}));
  ASSERT_EQ(velmora.Stop(), 0);
}

// A full disk: the Data folder is a 256 KiB tmpfs of the service's own mount namespace, filled
// by a file of the test's. An add is answered as not saved ("No space left
// on device") and is not listed; once the filler is gone the next add is stored and answered,
// and only it is listed.
TEST(VelmoraDataFiles, AnAddToAFullDiskIsAnsweredAsNotSaved) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  const auto& icmp = Family(ListType::kIcmp);
  ASSERT_TRUE(velmora.Start());  // makes the folders and the password file
  ASSERT_EQ(velmora.Stop(), 0);

  velmora.SetExecPrefix(testing::SmallDataFolderPrefix(root.DataFolder()));
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));

  testing::FullDataFolder full(velmora.Pid(), root.DataFolder());
  ASSERT_TRUE(full.ok());
  ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp("full.invalid", 5, true))));
  ExpectNotSaved(console, icmp.add, "No space left on device");
  EXPECT_TRUE(Listed<IcmpCheck>(console, icmp).empty());

  ASSERT_TRUE(full.MakeRoom());
  ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp("room.invalid", 5, true))));
  ASSERT_TRUE(console.Expect(MSG_KIND_DATA, icmp.add));
  EXPECT_EQ(Listed<IcmpCheck>(console, icmp), (std::vector<std::string>{"room.invalid"}));
  EXPECT_TRUE(testing::WaitFor(
      [&] { return CountOf(velmora.Log(), "A console's change to icmp.mon was not made: ") == 1u; },
      5s))
      << velmora.Log();
  ASSERT_EQ(velmora.Stop(), 0);
}

// Each setting a console changes is on disk before the service handles the console's next
// request: killed (kill -9: no stop, no save tick) right after the answer to a later request,
// the service starts again with every new value.
TEST(VelmoraDataFiles, SettingsChangedFromAConsoleSurviveAKill) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());
  auto console = LoggedInConsole(velmora);
  ASSERT_TRUE(console);
  const auto changes = SettingChanges();
  for (const SettingChange& change : changes) ASSERT_TRUE(console->Send(change.set, change.setData)) << change.name;
  // The mode's change is answered; the answer to a read after all the changes means every one
  // was handled.
  ASSERT_TRUE(console->Expect(MSG_KIND_DATA, wire::MSG_HA_MODE));
  ASSERT_TRUE(console->Send(wire::MSG_GET_VERSION));
  ASSERT_TRUE(console->Expect(MSG_KIND_DATA, wire::MSG_VERSION));

  auto again = KillAndRestart(velmora);
  ASSERT_TRUE(again) << velmora.Log();
  ExpectSettings(*again, changes, &SettingChange::after);
  ASSERT_EQ(velmora.Stop(), 0);
}

// A full disk: every setting a console changes is answered as not saved, with the reason, and
// taken back; the log names the reason. Once there is room again, the next change that is
// written (the version-check days) leaves Conf.dat with none of the refused values: a start
// from that file has the values of before.
TEST(VelmoraDataFiles, SettingsChangedOnAFullDiskAreAnsweredAsNotSavedAndTakenBack) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());  // makes the folders and the password file
  ASSERT_EQ(velmora.Stop(), 0);

  velmora.SetExecPrefix(testing::SmallDataFolderPrefix(root.DataFolder()));
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  auto console = LoggedInConsole(velmora);
  ASSERT_TRUE(console);
  const auto changes = SettingChanges();
  {
    testing::FullDataFolder full(velmora.Pid(), root.DataFolder());
    ASSERT_TRUE(full.ok());
    for (const SettingChange& change : changes) {
      ASSERT_TRUE(console->Send(change.set, change.setData)) << change.name;
      ExpectNotSaved(*console, change.set, "No space left on device");
    }
    ExpectSettings(*console, changes, &SettingChange::before);
    EXPECT_TRUE(testing::WaitFor(
        [&] {
          return CountOf(velmora.Log(), "A console's change to Conf.dat was not made: cannot write ") == changes.size();
        },
        5s))
        << velmora.Log();
    EXPECT_EQ(CountOf(velmora.Log(), "Conf.dat: No space left on device"), changes.size()) << velmora.Log();
  }

  ASSERT_TRUE(console->Send(wire::MSG_SET_VERSION_CHECK_DAYS, wire::U32Data(4)));
  ASSERT_TRUE(console->Send(wire::MSG_GET_VERSION_CHECK_DAYS));
  const auto days = console->Expect(MSG_KIND_DATA, wire::MSG_VERSION_CHECK_DAYS);
  ASSERT_TRUE(days);
  EXPECT_EQ(wire::ReadU32Data(*days), 4u);
  // The file as the service wrote it in its own Data folder, put where the next start reads it.
  const auto written =
      persist::ReadFile("/proc/" + std::to_string(velmora.Pid()) + "/root" + root.DataFolder() + kConfFileName);
  ASSERT_TRUE(written);
  ASSERT_TRUE(velmora.Kill());
  velmora.Stop();
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + kConfFileName, *written));
  velmora.SetExecPrefix({});
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  auto again = LoggedInConsole(velmora);
  ASSERT_TRUE(again);
  auto others = changes;
  std::erase_if(others, [](const SettingChange& c) { return c.set == wire::MSG_SET_VERSION_CHECK_DAYS; });
  ExpectSettings(*again, others, &SettingChange::before);
  ASSERT_TRUE(again->Send(wire::MSG_GET_VERSION_CHECK_DAYS));
  const auto daysAfter = again->Expect(MSG_KIND_DATA, wire::MSG_VERSION_CHECK_DAYS);
  ASSERT_TRUE(daysAfter);
  EXPECT_EQ(wire::ReadU32Data(*daysAfter), 4u);
  ASSERT_EQ(velmora.Stop(), 0);
}

// A stored hash with one byte of its marker flipped, in a Conf.dat whose layout is whole: the
// console stays locked; neither the whole hash text nor the password it held logs in.
TEST(VelmoraDataFiles, AHashWithAFlippedMarkerByteLocksTheConsole) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  ConfData conf;
  conf.consolePassword = HashPassword(velmora.Password());
  conf.consolePassword[3] ^= 0x01;  // "$pbjdf2-sha256$..."
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + kConfFileName, EncodeConf(conf)));

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  for (const std::string& candidate : {conf.consolePassword, velmora.Password(), std::string()}) {
    testing::ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    EXPECT_FALSE(console.Login(candidate)) << candidate;
  }
  const std::string log = velmora.Log();
  EXPECT_NE(log.find("the console password in it is a damaged hash"), std::string::npos) << log;
  EXPECT_NE(log.find("Console logins are refused"), std::string::npos) << log;
  ASSERT_EQ(velmora.Stop(), 0);
}

// A FIFO in place of a data file (which would hold the reader opening it until a writer comes)
// is not read: the service starts without it, and the log says which file and why.
TEST(VelmoraDataFiles, AFifoInPlaceOfADataFileIsLoggedAndPassedOver) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());  // makes the folders and Conf.dat
  ASSERT_EQ(velmora.Stop(), 0);
  std::vector<std::unique_ptr<testing::FifoInPlace>> fifos;
  for (const std::string name : {"Conf.dat", "Cache.ip", "icmp.mon"}) {
    fifos.push_back(std::make_unique<testing::FifoInPlace>(root.DataFolder() + name));
    ASSERT_TRUE(fifos.back()->ok()) << name;
  }

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  const std::string log = velmora.Log();
  for (const auto& fifo : fifos) {
    const std::string name = fifo->path().substr(fifo->path().rfind('/') + 1);
    EXPECT_NE(log.find(name + " was not read (" + fifo->path() + " is not a regular file); the service starts "
                       "without it"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(velmora.Stop(), 0);
}

// A started velmora with one account whose update succeeds (the test plug-ins installed, an
// address in the cache) and a console logged in to it, for faults of the class registry.
class VelmoraAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallTestPlugins();
    ServiceSettings folders;  // makes the data folders
    ListEncoder accounts;
    accounts.Append(DdnsAccount(Account(1, 1, "home.example", testing::UpdateSettings(2, "updated"))));
    ASSERT_TRUE(persist::WriteFileAtomic(folders.GetDataFolder() + "ddns.dat", std::move(accounts).Finish()));
    ASSERT_TRUE(
        persist::WriteFileAtomic(folders.GetDataFolder() + "Cache.ip", EncodeIpCache({{"203.0.113.5", 1}})));
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    console = LoggedInConsole(velmora);
    ASSERT_TRUE(console);
    ASSERT_EQ(Update(), 2u) << velmora.Log();
  }
  // Runs the account's update: its status (2 OK, 3 error), 0 without one.
  uint32_t Update() {
    EXPECT_TRUE(console->Send(wire::MSG_DDNS_RUN, wire::U32Data(1)));
    const auto status = console->Expect(MSG_KIND_DATA, wire::MSG_DDNS_STATUS, 30s);
    return status && status->Data().size() == 8 ? status->Data()[4] : 0u;
  }
  // Once the class registry was changed: the service's thread reads the registry folder's watch,
  // and an update that comes before it has still finds the class it knew. The status of the first
  // that does not succeed, within a few seconds.
  uint32_t UpdateUntilOneFails() {
    uint32_t status = 0;
    const auto seen = std::chrono::steady_clock::now() + 5s;
    while ((status = Update()) == 2u && std::chrono::steady_clock::now() < seen) std::this_thread::sleep_for(10ms);
    return status;
  }

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  std::unique_ptr<testing::ConsoleClient> console;
};

// A FIFO put in place of the class registry while the service runs: an update of an account then
// cannot find its provider's class. The update's worker is not held by the FIFO: the account's
// status becomes Error and the log says why, and the stop that follows ends at once (its time is
// printed; the test's wait is generous).
TEST_F(VelmoraAccount, AFifoInPlaceOfTheClassRegistryHoldsNeitherAnUpdateNorTheStop) {
  testing::FifoInPlace fifo(registry::HiveFile(registry::HiveId::ClassesRoot));
  ASSERT_TRUE(fifo.ok());
  EXPECT_EQ(UpdateUntilOneFails(), 3u) << velmora.Log();
  EXPECT_NE(velmora.Log().find("Account name: home.example\tUpdate status: Error!\tMessage: the provider cannot be "
                               "created: registry file " + fifo.path() + " is not a regular file"),
            std::string::npos)
      << velmora.Log();

  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(velmora.Stop(10s), 0);
  const auto stopMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopping).count();
  ::testing::Test::RecordProperty("stop_ms", static_cast<int>(stopMs));
  std::printf("stop with a FIFO in place of classes.reg: %lld ms\n", static_cast<long long>(stopMs));
}

constexpr off_t kTwoGiB = off_t{2} * 1024 * 1024 * 1024;

// Makes `path` a sparse file of `size` bytes, put in place by a rename as a save would.
bool PutSparseFile(const std::string& path, off_t size) {
  const std::string temp = path + ".sparse";
  const int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return sized && ::rename(temp.c_str(), path.c_str()) == 0;
}

// The service's start (to a console server that listens) and its peak resident memory, printed
// and recorded for the report, not asserted.
void RecordStart(const testing::VelmoraUnderTest& velmora, const char* what, std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  const long peakKb = testing::ProcStatusValue(velmora.Pid(), "VmHWM");
  ::testing::Test::RecordProperty(std::string(what) + "_start_ms", static_cast<int>(ms));
  ::testing::Test::RecordProperty(std::string(what) + "_peak_kb", static_cast<int>(peakKb));
  std::printf("start with a 2 GiB %s: %lld ms to listening, peak resident %ld kB\n", what,
              static_cast<long long>(ms), peakKb);
}

// A 2 GiB ddns.dat (sparse, as a damaged disk or a runaway writer may leave it) is not read: the
// service listens, the file is set aside as a damaged one is, and the log says why.
TEST(VelmoraDataFiles, AListFilePastItsCapIsSetAsideUnread) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());
  ASSERT_EQ(velmora.Stop(), 0);
  ASSERT_TRUE(PutSparseFile(Path(root, ListType::kDdns), kTwoGiB));

  const auto starting = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  RecordStart(velmora, "ddns.dat", std::chrono::steady_clock::now() - starting);
  EXPECT_TRUE(testing::WaitFor(
      [&] { return velmora.Log().find("ddns.dat could not be read whole (it holds more than ") != std::string::npos; },
      5s))
      << velmora.Log();
  const auto kept = NamesIn(root.DataFolder(), "ddns.dat.damaged-");
  ASSERT_EQ(kept.size(), 1u) << velmora.Log();
  EXPECT_NE(velmora.Log().find("it was kept as " + kept[0]), std::string::npos) << velmora.Log();
  struct stat st {};
  ASSERT_EQ(::stat((root.DataFolder() + kept[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kTwoGiB);
  auto console = LoggedInConsole(velmora);
  ASSERT_TRUE(console);
  EXPECT_TRUE(Listed<DdnsAccount>(*console, Family(ListType::kDdns)).empty());
  ASSERT_EQ(velmora.Stop(), 0);
}

// A 2 GiB class registry is not read: an update that needs it fails with the cause in the log, the
// hive is left as a damaged one is (never written over), and a start with it listens.
TEST_F(VelmoraAccount, ARegistryHivePastItsCapIsRefusedUnread) {
  const std::string hive = registry::HiveFile(registry::HiveId::ClassesRoot);
  ASSERT_TRUE(PutSparseFile(hive, kTwoGiB));
  EXPECT_EQ(UpdateUntilOneFails(), 3u) << velmora.Log();
  EXPECT_NE(velmora.Log().find("Message: the provider cannot be created: registry file " + hive +
                               " is damaged: it holds more than "),
            std::string::npos)
      << velmora.Log();
  ASSERT_EQ(velmora.Stop(), 0);

  const auto starting = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  RecordStart(velmora, "classes.reg", std::chrono::steady_clock::now() - starting);
  ASSERT_TRUE(LoggedInConsole(velmora));
  ASSERT_EQ(velmora.Stop(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(hive.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kTwoGiB);
}

}  // namespace
}  // namespace velmora::engine
