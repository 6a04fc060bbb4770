// The Setup page's stored settings: the saved password's Base64 form and the saved connections.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/setup/console_settings_file.h"
#include "console/setup/setup_settings.h"
#include "platform/product/product_info.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

// The Setup subkey under the console's registry key, joined with a backslash; the saved
// connections are read from and written to it.
const std::string kSetupKey = std::string(product::kConsoleRegistryKey) + "\\Setup";

TEST(SavedPassword, RoundTripsUpToNinetyThreeBytesAndRefusesMore) {
  const std::string sixty(60, 'p');
  const auto encoded = EncodeSavedPassword(sixty);
  ASSERT_TRUE(encoded);
  // 80 characters: one line of 76, CR LF, the rest.
  EXPECT_EQ(encoded->size(), 82u);
  EXPECT_EQ(encoded->substr(76, 2), "\r\n");
  EXPECT_EQ(DecodeSavedPassword(*encoded), sixty);

  // 93 bytes is the largest password that encodes and decodes back whole; 94 gives no value, while
  // an empty password gives an empty string rather than failing.
  const std::string max(93, 'x');
  ASSERT_TRUE(EncodeSavedPassword(max));
  EXPECT_EQ(DecodeSavedPassword(*EncodeSavedPassword(max)), max);
  EXPECT_FALSE(EncodeSavedPassword(std::string(94, 'x')));
  EXPECT_EQ(EncodeSavedPassword(""), "");
}

TEST(SavedPassword, DecodingSkipsForeignCharactersAndStopsAtZero) {
  // The CR LF between the two groups is skipped, and the groups decode as one text.
  EXPECT_EQ(DecodeSavedPassword("c2Vj\r\ncmV0"), "secret");
  EXPECT_EQ(DecodeSavedPassword("YQBi"), "a");           // "a\0b"
  EXPECT_EQ(DecodeSavedPassword(std::string(300, 'Q')), "");  // longer than its field
}

// Setup1 is kept, Setup2 is skipped for lacking a comma, Setup3 is kept, and the missing Setup4
// stops reading, so Setup5 is never reached; the trailing ",*" on Setup1 makes it the selected
// one, index 0.
TEST(SetupSettings, ReadsInNumberOrderSkippingValuesWithoutCommaAndStoppingAtAGap) {
  registry::Hive hive;
  auto& setup = hive.CreateKey(kSetupKey);
  setup.values.emplace_back("Setup1", registry::Value::String("hostB,42555,*"));
  setup.values.emplace_back("Setup2", registry::Value::String("lonely-host"));
  setup.values.emplace_back("Setup3", registry::Value::String("hostA,1000"));
  setup.values.emplace_back("Setup5", registry::Value::String("hostC,1"));
  const SetupSettings settings = ReadSetupSettings(hive);
  ASSERT_EQ(settings.connections.size(), 2u);
  EXPECT_EQ(settings.connections[0], (SavedConnection{"hostB", "42555"}));
  EXPECT_EQ(settings.connections[1], (SavedConnection{"hostA", "1000"}));
  EXPECT_EQ(settings.selected, 0);
  EXPECT_EQ(settings.password, "");
}

TEST(SetupSettings, WritesRenumberedConnectionsAndThePasswordOnlyWhenWanted) {
  registry::Hive hive;
  auto& setup = hive.CreateKey(kSetupKey);
  for (int i = 1; i <= 3; ++i) setup.values.emplace_back("Setup" + std::to_string(i), registry::Value::String("old,1"));
  // The connections are written again from Setup1, the selected index 1 gets the ",*" mark, and
  // the old Setup3 is removed because only two are written.
  WriteSetupSettings(hive, {{"hostA", "1000"}, {"hostB", "42555"}}, 1, true, "pw");
  const auto* key = hive.FindKey(kSetupKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Find("Setup1")->text, "hostA,1000");
  EXPECT_EQ(key->Find("Setup2")->text, "hostB,42555,*");
  EXPECT_EQ(key->Find("Setup3"), nullptr);
  EXPECT_EQ(ReadSetupSettings(hive).password, "pw");

  // Too long to store: the stored one stays; not wanted: removed.
  WriteSetupSettings(hive, {}, -1, true, std::string(94, 'z'));
  EXPECT_EQ(ReadSetupSettings(hive).password, "pw");
  // With the password not wanted, the Password value is removed from the console's own key, not
  // the Setup subkey.
  WriteSetupSettings(hive, {}, -1, false, "pw");
  EXPECT_EQ(hive.FindKey(product::kConsoleRegistryKey)->Find("Password"), nullptr);
}

TEST(ConsoleSettingsFile, IsPrivateToItsUserAndReadsBack) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/config/velmora/tessaly.reg";
  registry::Hive hive;
  WriteSetupSettings(hive, {{"127.0.0.1", "42555"}}, 0, true, "secret");
  // Saving must create the file readable and writable by its owner alone (0600) and its folder
  // 0700.
  ASSERT_TRUE(SaveConsoleSettings(path, hive));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((root.path() + "/config/velmora").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Loading the saved file and reading it again must give back the password and the selected
  // connection.
  registry::Hive loaded = LoadConsoleSettings(path);
  const SetupSettings settings = ReadSetupSettings(loaded);
  EXPECT_EQ(settings.password, "secret");
  EXPECT_EQ(settings.selected, 0);
  // A missing file reads as empty settings.
  registry::Hive none = LoadConsoleSettings(root.path() + "/missing.reg");
  EXPECT_TRUE(ReadSetupSettings(none).connections.empty());
}

}  // namespace
}  // namespace velmora::tessaly
