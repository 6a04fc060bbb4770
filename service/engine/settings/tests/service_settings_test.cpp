#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/engine/settings/password_hash.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

TEST(ServiceSettings, BuildsPrivateDataFoldersUnderTheMachineRoot) {
  testing::TempMachineRoot root;
  ServiceSettings s;
  EXPECT_EQ(s.GetDataFolder(), root.DataFolder());
  EXPECT_EQ(s.GetLogFolder(), root.LogFolder());
  struct stat st {};
  ASSERT_EQ(::stat(root.DataFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ServiceSettings, MissingFileAndKeyGiveDefaults) {
  testing::TempMachineRoot root;
  ServiceSettings s;
  EXPECT_TRUE(s.Load().empty());
  EXPECT_EQ(s.GetServerPort(), 42555u);
  EXPECT_EQ(s.GetServerIP(), "127.0.0.1");
  EXPECT_EQ(s.GetVersionCheckDays(), 10);
  EXPECT_EQ(s.GetRetryLimit(), 1);
  EXPECT_EQ(s.GetLogSizeLimit(), 10240);
  EXPECT_FALSE(s.IsDirty());
}

TEST(ServiceSettings, SettersMarkDirtyAndSaveWritesAPrivateFileOnce) {
  testing::TempMachineRoot root;
  ServiceSettings s;
  s.Load();
  s.SetProxy("proxy:3128");
  s.SetEventMask({0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(s.IsDirty());
  ASSERT_TRUE(s.Save());
  EXPECT_FALSE(s.IsDirty());
  struct stat st {};
  ASSERT_EQ(::stat((root.DataFolder() + "Conf.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(s.IsEventEnabled(1, 0));
  EXPECT_FALSE(s.IsEventEnabled(1, 1));
  EXPECT_FALSE(s.IsEventEnabled(10, 0));

  ServiceSettings again;
  again.Load();
  EXPECT_EQ(again.GetProxy(), "proxy:3128");
}

TEST(ServiceSettings, AFailedSaveKeepsTheSettingsDirty) {
  testing::TempMachineRoot root;
  ServiceSettings s;
  s.SetRetryLimit(4);
  // A folder where the file should be: the rename fails, even for root.
  ASSERT_EQ(::mkdir((root.DataFolder() + "Conf.dat").c_str(), 0700), 0);
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(s.IsDirty());
  ASSERT_EQ(::rmdir((root.DataFolder() + "Conf.dat").c_str()), 0);
  EXPECT_TRUE(s.Save());
  EXPECT_FALSE(s.IsDirty());
}

TEST(ServiceSettings, PasswordIsStoredHashedAndOldPlainValuesAreUpgraded) {
  testing::TempMachineRoot root;
  {
    ConfData old;
    old.consolePassword = "legacy";
    ServiceSettings s;
    ASSERT_TRUE(persist::WriteFileAtomic(s.GetDataFolder() + "Conf.dat", EncodeConf(old)));
  }
  ServiceSettings s;
  s.Load();
  EXPECT_FALSE(s.CheckConsolePassword("wrong"));
  EXPECT_FALSE(s.IsDirty());
  EXPECT_TRUE(s.CheckConsolePassword("legacy"));
  EXPECT_TRUE(s.IsDirty());
  EXPECT_TRUE(IsPasswordHash(s.Snapshot().consolePassword));
  EXPECT_TRUE(s.CheckConsolePassword("legacy"));

  s.SetConsolePassword("new one");
  ASSERT_TRUE(s.Save());
  const auto file = persist::ReadTextFile(s.GetDataFolder() + "Conf.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find("new one"), std::string::npos);
  ServiceSettings reloaded;
  reloaded.Load();
  EXPECT_TRUE(reloaded.CheckConsolePassword("new one"));
  EXPECT_FALSE(reloaded.CheckConsolePassword("legacy"));
}

TEST(ServiceSettings, RegistryValuesReplaceTheFileBindAddressAndSetTheEndpoint) {
  testing::TempMachineRoot root;
  {
    ConfData conf;
    conf.bindAddress = "10.1.1.1";
    ServiceSettings s;
    ASSERT_TRUE(persist::WriteFileAtomic(s.GetDataFolder() + "Conf.dat", EncodeConf(conf)));
  }
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok());
  ASSERT_TRUE(key.SetString("ServerPort", "43000").ok());
  ASSERT_TRUE(key.SetString("IPFilter", "192.168.*.*").ok());
  ASSERT_TRUE(key.SetDword("ServerIP", 5).ok());  // not a string: missing
  ServiceSettings s;
  EXPECT_TRUE(s.Load().empty());
  EXPECT_EQ(s.GetServerPort(), 43000u);
  EXPECT_EQ(s.GetServerIP(), "127.0.0.1");
  EXPECT_TRUE(s.GetIpFilter().Accepts({192, 168, 1, 1}));
  EXPECT_FALSE(s.GetIpFilter().Accepts({10, 168, 1, 1}));

  ASSERT_TRUE(key.SetString("ServerPort", "99999").ok());
  const auto notes = s.Load();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("99999"), std::string::npos);
  EXPECT_EQ(s.GetServerPort(), 42555u);
}

}  // namespace
}  // namespace velmora::engine
