// The service's data files against faults: damaged list files at start, a service killed while
// it saves or right after it answered, a Data folder that refuses writes and a password hash
// damaged in place, with the real velmora program under a temporary machine root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <stdexcept>

#include "platform/persist/atomic_file.h"
#include "protocol/ha/ha_records.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;
using records::ListType;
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
  ASSERT_TRUE(velmora.Start("pw"));  // makes the folders and Conf.dat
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

  ASSERT_TRUE(velmora.Start("pw")) << velmora.Log();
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
  ASSERT_TRUE(velmora.Start("pw"));

  // Saves run with every add; the service is killed while a console adds as fast as it can.
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login("pw"));
  const Data record = Bytes(Icmp(std::string(2000, 'h'), 5, true));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(console.Send(MSG_ICMP_ADD, record));
  ASSERT_TRUE(console.Expect(MSG_KIND_DATA, MSG_ICMP_ADD).has_value());
  ASSERT_EQ(::kill(velmora.Pid(), SIGKILL), 0);
  velmora.Stop();

  // What an interrupted save leaves, whether or not the kill above hit one.
  for (const char* name : {"icmp.mon.tmp.Q1w2E3", "Conf.dat.tmp.zZ9yY8"})
    ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + name, std::string(4096, 'x')));
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + "notes.tmp.txt", std::string("mine")));

  ASSERT_TRUE(velmora.Start("pw")) << velmora.Log();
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

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A delete is on disk before it is answered: the service killed right after the answer (no stop,
// no save timer) starts again without the deleted check and account.
TEST(VelmoraDataFiles, ADeleteAnsweredBeforeAKillStaysDeleted) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start("pw"));
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login("pw"));
  const auto& icmp = Family(ListType::kIcmp);
  const auto& ddns = Family(ListType::kDdns);
  for (const char* target : {"kept.invalid", "deleted.invalid"}) {
    ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp(target, 5, true))));
    ASSERT_TRUE(console.Expect(MSG_KIND_DATA, icmp.add));
  }
  for (const char* name : {"kept.dyn.invalid", "deleted.dyn.invalid"}) {
    ASSERT_TRUE(console.Send(ddns.add, Bytes(Account(1, 1, name))));
    ASSERT_TRUE(console.Expect(MSG_KIND_DATA, ddns.add));
  }
  ASSERT_TRUE(console.Send(icmp.remove, wire::U32Data(2)));
  ASSERT_TRUE(console.Expect(MSG_KIND_DATA, icmp.remove));
  ASSERT_TRUE(console.Send(ddns.remove, wire::U32Data(2)));
  ASSERT_TRUE(console.Expect(MSG_KIND_DATA, ddns.remove));
  ASSERT_TRUE(velmora.Kill());

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  testing::ConsoleClient again;
  ASSERT_TRUE(again.Connect(velmora.Port()));
  ASSERT_TRUE(again.Login("pw"));
  EXPECT_EQ(Listed<IcmpCheck>(again, icmp), (std::vector<std::string>{"kept.invalid"}));
  EXPECT_EQ(Listed<DdnsAccount>(again, ddns), (std::vector<std::string>{"kept.dyn.invalid"}));
  ASSERT_EQ(velmora.Stop(), 0);
}

// A Data folder that refuses every write, as a read-only mount does even for root: the service
// runs in a mount namespace of its own where the folder is mounted read-only. An add, a modify,
// a delete, a standby record and a password change are not acknowledged (the password change is
// refused), what the service holds stays as it was, and the log names the cause once per refused
// change.
TEST(VelmoraDataFiles, ChangesToAReadOnlyDataFolderAreNotAcknowledged) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  const auto& icmp = Family(ListType::kIcmp);
  ASSERT_TRUE(velmora.Start("pw"));
  {
    testing::ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login("pw"));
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
  ASSERT_TRUE(console.Login("pw"));
  ASSERT_TRUE(console.Send(icmp.add, Bytes(Icmp("refused.invalid", 5, true))));
  EXPECT_TRUE(console.ReceivesNothing(1s));
  auto modified = Icmp("modified.invalid", 5, true);
  modified.check.id = 1;
  ASSERT_TRUE(console.Send(icmp.modify, Bytes(modified)));
  EXPECT_TRUE(console.ReceivesNothing(1s));
  ASSERT_TRUE(console.Send(icmp.remove, wire::U32Data(1)));
  EXPECT_TRUE(console.ReceivesNothing(1s));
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
  EXPECT_TRUE(console.ReceivesNothing(1s));
  ASSERT_TRUE(console.Send(wire::MSG_GET_STANDBY, {}));
  const auto standbyAfter = console.Expect(MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
  ASSERT_TRUE(standbyAfter);
  EXPECT_EQ(Data(standbyAfter->Data().begin(), standbyAfter->Data().end()),
            Data(standbyBefore->Data().begin(), standbyBefore->Data().end()))
      << "the refused record did not replace the stored one";

  const std::string change = "pw\tnew password";
  ASSERT_TRUE(console.Send(wire::MSG_CHANGE_PASSWORD, std::vector<uint8_t>(change.begin(), change.end())));
  const auto answer = console.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Kind(), MSG_KIND_ANSWER);
  EXPECT_EQ(answer->Code(), wire::MSG_LOGIN_FAILED);
  testing::ConsoleClient old;
  ASSERT_TRUE(old.Connect(velmora.Port()));
  EXPECT_TRUE(old.Login("pw"));

  // The service appends the lines of a gather window together, a moment after the answers.
  EXPECT_TRUE(testing::WaitFor([&] { return Count(velmora.Log(), "Read-only file system") == 5u; }, 5s));
  const std::string log = velmora.Log();
  EXPECT_EQ(Count(log, "A console's change to icmp.mon was not made: "), 3u) << log;
  EXPECT_EQ(Count(log, "A console's change to Stdby.dat was not made: "), 1u) << log;
  EXPECT_EQ(Count(log, "The console password was not changed: "), 1u) << log;
  EXPECT_EQ(Count(log, "Read-only file system"), 5u) << log;
  velmora.Stop();

  velmora.SetExecPrefix({});
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + "icmp.mon"), fileBefore);
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  testing::ConsoleClient after;
  ASSERT_TRUE(after.Connect(velmora.Port()));
  ASSERT_TRUE(after.Login("pw"));
  EXPECT_EQ(Listed<IcmpCheck>(after, icmp), (std::vector<std::string>{"kept.invalid"}));
  ASSERT_EQ(velmora.Stop(), 0);
}

// A stored hash with one byte of its marker flipped, in a Conf.dat whose layout is whole: the
// console stays locked; neither the whole hash text nor the password it held logs in.
TEST(VelmoraDataFiles, AHashWithAFlippedMarkerByteLocksTheConsole) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start("pw"));
  ASSERT_EQ(velmora.Stop(), 0);
  ConfData conf;
  conf.consolePassword = HashPassword("pw");
  conf.consolePassword[3] ^= 0x01;  // "$pbjdf2-sha256$..."
  ASSERT_TRUE(persist::WriteFileAtomic(root.DataFolder() + kConfFileName, EncodeConf(conf)));

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  for (const std::string& candidate : {conf.consolePassword, std::string("pw"), std::string()}) {
    testing::ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    EXPECT_FALSE(console.Login(candidate)) << candidate;
  }
  const std::string log = velmora.Log();
  EXPECT_NE(log.find("the console password in it is a damaged hash"), std::string::npos) << log;
  EXPECT_NE(log.find("Console logins are refused"), std::string::npos) << log;
  ASSERT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::engine
