// The service's data files against faults: damaged list files at start and a service killed
// while it saves, with the real velmora program under a temporary machine root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;
using records::ListType;
using link::MSG_ICMP_ADD;
using link::MSG_KIND_DATA;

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
  records::ListEncoder encoder;
  for (int i = 0; i < count; ++i) encoder.Append(records::IcmpCheck(Icmp("host" + std::to_string(i), 5, true)));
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
  const auto icmp = records::DecodeList<records::IcmpCheck>(*persist::ReadFile(Path(root, ListType::kIcmp)),
                                                            ListType::kIcmp, &damage);
  EXPECT_EQ(damage, "");
  ASSERT_EQ(icmp.size(), 2u);
  EXPECT_EQ(icmp[1]->CopyTarget(), "host1");
  EXPECT_EQ(persist::ReadFile(Path(root, ListType::kFtp)), records::ListEncoder().Finish());
  records::DecodeList<records::HttpCheck>(*persist::ReadFile(Path(root, ListType::kHttp)), ListType::kHttp, &damage);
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

}  // namespace
}  // namespace velmora::engine
