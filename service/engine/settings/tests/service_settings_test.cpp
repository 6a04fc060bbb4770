/*
 * Exercises ServiceSettings against a temporary machine root: folder creation and modes, defaults,
 * dirty tracking and saving, console password hashing and the upgrade of plain values, registry
 * overrides, and recovery from a Conf.dat that cannot be read whole. Most tests write Conf.dat
 * directly with EncodeConf and WriteFileAtomic, then construct a fresh ServiceSettings and call
 * Load, whose returned notes describe what it found. A damaged file is expected to be copied aside
 * as Conf.dat.damaged-* and its console password locked rather than emptied.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/engine/settings/password_hash.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

// Only the construction of ServiceSettings comes between the temporary root and the check, and
// after it the data folder must exist with mode 0700.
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
  // Load on a missing file and key returns no notes and leaves nothing to save.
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
  // Ten mask entries with only the second set; the checks below expect event 0x100 enabled but not
  // 0x101 or 0xA00.
  s.SetEventMask({0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(s.IsDirty());
  ASSERT_TRUE(s.Save());
  EXPECT_FALSE(s.IsDirty());
  struct stat st {};
  ASSERT_EQ(::stat((root.DataFolder() + "Conf.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(s.IsEventEnabled(0x100));
  EXPECT_FALSE(s.IsEventEnabled(0x101));
  EXPECT_FALSE(s.IsEventEnabled(0xA00));

  // A second instance that loads the file shows the proxy reached disk and did not only stay in
  // memory.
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
  // Because the settings stay dirty after the failed Save, the retry below can write the change
  // once the folder is removed.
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
  // A wrong guess leaves the plain value as it is. Only a correct check rehashes it in memory and
  // marks the settings dirty, so the next Save stores the hash.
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
  // The saved file must not hold the new password's text anywhere.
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
  // Calling Load again on the same instance rereads the key. 99999 exceeds the port range, so one
  // note naming it is returned and the port falls back to 42555.
  const auto notes = s.Load();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("99999"), std::string::npos);
  EXPECT_EQ(s.GetServerPort(), 42555u);
}

// The names in the Data folder that start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::string(e->d_name).rfind(prefix, 0) == 0) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

std::vector<uint8_t> RandomBytes(size_t size) {
  // A fixed seed gives the same bytes on every run; each byte keeps the low eight bits of one
  // output.
  std::mt19937 random(42);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// One way to damage the encoded file: `what` names the test instance, and `damage` maps the whole
// encoding to the bytes actually written.
struct DamageCase {
  const char* what;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& whole)> damage;
  bool passwordKept;  // the stored hash survived the damage
};

class DamagedConf : public ::testing::TestWithParam<DamageCase> {};

// A Conf.dat that cannot be read whole is kept aside, and a password field that cannot be
// trusted never becomes the empty password: it is locked, and saved locked.
TEST_P(DamagedConf, IsKeptAsideAndNeverOpensTheConsoleToTheEmptyPassword) {
  testing::TempMachineRoot root;
  ConfData conf;
  conf.proxy = "proxy:3128";
  conf.consolePassword = HashPassword("s3cret");
  const std::vector<uint8_t> whole = EncodeConf(conf);
  const std::vector<uint8_t> damaged = GetParam().damage(whole);
  {
    // This throwaway instance only supplies the data folder path; the instance under test loads
    // afterwards.
    ServiceSettings s;
    ASSERT_TRUE(persist::WriteFileAtomic(s.GetDataFolder() + "Conf.dat", damaged));
  }
  ServiceSettings s;
  const auto notes = s.Load();
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes[0].find("Conf.dat could not be read whole"), std::string::npos) << notes[0];
  const auto kept = FilesStartingWith(root.DataFolder(), "Conf.dat.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  // The first note names the copy kept aside, and that copy holds exactly the damaged bytes.
  EXPECT_NE(notes[0].find(kept[0]), std::string::npos) << notes[0];
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + kept[0]), damaged);

  // Whatever the damage, the empty password never logs in; the real one logs in only when the case
  // says the hash survived.
  EXPECT_FALSE(s.CheckConsolePassword(""));
  EXPECT_EQ(s.CheckConsolePassword("s3cret"), GetParam().passwordKept);
  EXPECT_EQ(s.IsConsolePasswordLocked(), !GetParam().passwordKept);
  // The settings are dirty after a damaged load, so Save rewrites a whole file that holds the
  // locked state.
  EXPECT_TRUE(s.IsDirty());
  ASSERT_TRUE(s.Save());

  // Saved as it stands: the next start reads a whole file, still locked, and keeps no new copy.
  ServiceSettings again;
  EXPECT_TRUE(again.Load().empty());
  EXPECT_FALSE(again.CheckConsolePassword(""));
  EXPECT_EQ(again.IsConsolePasswordLocked(), !GetParam().passwordKept);
  EXPECT_EQ(FilesStartingWith(root.DataFolder(), "Conf.dat.damaged-").size(), 1u);
}

// Going by the case names, these inputs lose the password and lock it: cutting the encoding to 40
// or 70 bytes, emptying it, or replacing it with random bytes of the same length. Dropping its
// last 20 bytes or appending one zero byte leaves the hash readable.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedConf,
    ::testing::Values(
        DamageCase{"Empty", [](const auto&) { return std::vector<uint8_t>{}; }, false},
        DamageCase{"CutBeforeThePassword", [](const auto& w) { return std::vector<uint8_t>(w.begin(), w.begin() + 40); },
                   false},
        DamageCase{"CutInsideThePassword",
                   [](const auto& w) { return std::vector<uint8_t>(w.begin(), w.begin() + 70); }, false},
        DamageCase{"CutAfterThePassword", [](const auto& w) { return std::vector<uint8_t>(w.begin(), w.end() - 20); },
                   true},
        DamageCase{"BytesAfterTheLastField",
                   [](const auto& w) {
                     auto b = w;
                     b.push_back(0);
                     return b;
                   },
                   true},
        DamageCase{"RandomBytes", [](const auto& w) { return RandomBytes(w.size()); }, false}),
    [](const auto& test_case) { return std::string(test_case.param.what); });

// A hash damaged in place (one byte of its marker flipped, the file's layout whole) locks the
// console as a damaged file does: neither the hash's own text nor the old password logs in.
TEST(ServiceSettings, AHashWithAFlippedMarkerByteIsLockedAndKeptAside) {
  testing::TempMachineRoot root;
  ConfData conf;
  conf.consolePassword = HashPassword("s3cret");
  conf.consolePassword[1] ^= 0x20;  // "$Pbkdf2-sha256$..."
  const std::vector<uint8_t> file = EncodeConf(conf);
  {
    ServiceSettings s;
    ASSERT_TRUE(persist::WriteFileAtomic(s.GetDataFolder() + "Conf.dat", file));
  }
  ServiceSettings s;
  const auto notes = s.Load();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("the console password in it is a damaged hash"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("console logins are refused"), std::string::npos) << notes[1];
  const auto kept = FilesStartingWith(root.DataFolder(), "Conf.dat.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(persist::ReadFile(root.DataFolder() + kept[0]), file);
  EXPECT_TRUE(s.IsConsolePasswordLocked());
  for (const std::string& candidate : {conf.consolePassword, std::string("s3cret"), std::string()})
    EXPECT_FALSE(s.CheckConsolePassword(candidate)) << candidate;
}

// A password change is written first and made only when the file could be written: a failed
// write leaves the old password (and the dirty flag) as they were.
TEST(ServiceSettings, APasswordChangeThatCannotBeSavedLeavesTheOldPassword) {
  testing::TempMachineRoot root;
  ServiceSettings s;
  s.SetConsolePassword("old");
  ASSERT_TRUE(s.Save());
  // Replacing Conf.dat with a directory of the same name makes the next write fail.
  ASSERT_EQ(::unlink((root.DataFolder() + "Conf.dat").c_str()), 0);
  ASSERT_EQ(::mkdir((root.DataFolder() + "Conf.dat").c_str(), 0700), 0);

  std::string error;
  // `error` receives the failure text, which must mention Conf.dat.
  EXPECT_FALSE(s.StoreConsolePassword("new", &error));
  EXPECT_NE(error.find("Conf.dat"), std::string::npos) << error;
  EXPECT_TRUE(s.CheckConsolePassword("old"));
  EXPECT_FALSE(s.CheckConsolePassword("new"));
  EXPECT_FALSE(s.IsDirty());

  ASSERT_EQ(::rmdir((root.DataFolder() + "Conf.dat").c_str()), 0);
  s.SetProxy("proxy:3128");  // an unsaved setting goes into the same write
  // This store also writes the pending proxy, which is why the settings end clean and a reload
  // sees both values.
  EXPECT_TRUE(s.StoreConsolePassword("new", &error));
  EXPECT_FALSE(s.IsDirty());
  ServiceSettings reloaded;
  reloaded.Load();
  EXPECT_TRUE(reloaded.CheckConsolePassword("new"));
  EXPECT_FALSE(reloaded.CheckConsolePassword("old"));
  EXPECT_EQ(reloaded.GetProxy(), "proxy:3128");
}

TEST(ServiceSettings, AWholeFileIsNeitherKeptAsideNorLocked) {
  testing::TempMachineRoot root;
  ConfData conf;
  conf.consolePassword = HashPassword("s3cret");
  {
    ServiceSettings s;
    ASSERT_TRUE(persist::WriteFileAtomic(s.GetDataFolder() + "Conf.dat", EncodeConf(conf)));
  }
  ServiceSettings s;
  // A file that EncodeConf made intact loads with no notes, leaves no copy aside and needs no
  // save.
  EXPECT_TRUE(s.Load().empty());
  EXPECT_TRUE(FilesStartingWith(root.DataFolder(), "Conf.dat.damaged-").empty());
  EXPECT_FALSE(s.IsDirty());
  EXPECT_TRUE(s.CheckConsolePassword("s3cret"));
}

}  // namespace
}  // namespace velmora::engine
