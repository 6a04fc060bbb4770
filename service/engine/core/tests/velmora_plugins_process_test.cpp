// A real velmora process driving the test plug-ins: at its first detection tick the source finds
// a new address, the account of that method is updated through the update plug-in, and the
// events selected in the mask reach the notifier with the method's and the account's names.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/persist/atomic_file.h"
#include "plugins/common/event_table.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/settings/conf_file.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;

template <typename Record, typename Fields>
void WriteList(const std::string& path, const Fields& fields) {
  ListEncoder file;
  file.Append(Record(fields));
  ASSERT_TRUE(persist::WriteFileAtomic(path, std::move(file).Finish()));
}

TEST(VelmoraWithPlugins, PublishesANewAddressAndNotifiesIt) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins();
  ServiceSettings folders;  // makes the data folders
  const std::string data = folders.GetDataFolder();
  WriteList<IpDetectionMethod>(data + "ipdet.dat",
                                        Method(1, "Home", testing::SourceSettings("203.0.113.50")));
  WriteList<DdnsAccount>(data + "ddns.dat",
                                  Account(1, 1, "home.example", testing::UpdateSettings(2, "updated")));
  WriteList<NotificationMethod>(data + "notif.dat", Notifier(1, "mail"));
  ConfData conf;
  plugins::EnableEvent(conf.eventMask, plugins::EVT_NEW_IP_DETECTED, true);
  plugins::EnableEvent(conf.eventMask, plugins::EVT_DDNS_UPDATE_OK, true);
  ASSERT_TRUE(persist::WriteFileAtomic(data + "Conf.dat", EncodeConf(conf)));

  const std::string calls = root.path() + "/plugin-calls.log";
  testing::BackgroundProcess velmora;
  ASSERT_TRUE(velmora.Start({testing::ProgramPath("velmora")},
                            {std::string(testing::kTestPluginLogVariable) + "=" + calls}, root.path() + "/out.log"));
  // The start looked the items' classes up in TestPlugins.so; the items need it at the first
  // detection tick, so it stays loaded (only a module that no item uses goes), and the first
  // round does not wait for it. The console server's start (whether or not its port was free)
  // follows the lookups.
  const std::string maps = "/proc/" + std::to_string(velmora.pid()) + "/maps";
  ASSERT_TRUE(testing::WaitFor(
      [&] {
        return persist::ReadTextFile(root.LogFolder() + "LogFile.txt").value_or("").find("TCP/IP Server") !=
               std::string::npos;
      },
      10s));
  EXPECT_NE(persist::ReadTextFile(maps).value_or("").find("TestPlugins.so"), std::string::npos);
  // The first detection tick comes 30 s after the start.
  const std::string expected = "NotifierA DoEntryPoint 262 host=home.example data=203.0.113.50";
  EXPECT_TRUE(testing::WaitFor(
      [&] { return persist::ReadTextFile(calls).value_or("").find(expected) != std::string::npos; }, 60s))
      << persist::ReadTextFile(calls).value_or("<no calls>");
  ASSERT_TRUE(velmora.Signal(SIGTERM));
  ASSERT_EQ(velmora.Wait(20s), 0);

  const std::string pluginCalls = persist::ReadTextFile(calls).value_or("");
  EXPECT_NE(pluginCalls.find("NotifierA DoEntryPoint 256 host=Home data=203.0.113.50"), std::string::npos);
  EXPECT_NE(pluginCalls.find("UpdateA DoEntryPoint 203.0.113.50 end updated"), std::string::npos);
  const std::string log = persist::ReadTextFile(root.LogFolder() + "LogFile.txt").value_or("");
  EXPECT_NE(log.find("\tHome\tIP: 203.0.113.50\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tAccount name: home.example\tUpdate status: OK!\tMessage: updated\r\n"), std::string::npos)
      << log;
  // The account's new status was written back by the shutdown.
  const auto accounts = DecodeList<DdnsAccount>(*persist::ReadFile(data + "ddns.dat"),
                                                                   records::ListType::kDdns);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0]->GetStatus(), 2u);
}

}  // namespace
}  // namespace velmora::engine
