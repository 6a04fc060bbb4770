/*
 * Tests the console password file and how ServiceSettings seeds its password from it. Each test
 * runs under its own TempMachineRoot, so the password file and the Data folder's Conf.dat lie
 * below that root. StoredPassword decodes what ServiceSettings wrote there. The cases cover making
 * the file, which first lines count as a password, seeding an unset password, keeping one already
 * set, and refusing a file that others may read.
 */
#include "service/engine/settings/console_password_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

// A missing Conf.dat decodes from no bytes and gives the default empty password; the field count
// is not checked.
std::string StoredPassword(const testing::TempMachineRoot& root) {
  ConfData conf;
  DecodeConf(persist::ReadFile(root.DataFolder() + kConfFileName).value_or(std::vector<uint8_t>{}), conf);
  return conf.consolePassword;
}

TEST(ConsolePasswordFile, AMadePasswordIsLettersAndDigitsAndKeptOnceMade) {
  std::string first;
  // Two separate roots, so the second made password is compared with the first; on the first pass
  // `first` is empty.
  for (int i = 0; i < 2; ++i) {
    testing::TempMachineRoot root;
    std::string why;
    ASSERT_EQ(CreateConsolePasswordFileIfMissing(why), persist::Creation::kCreated) << why;
    EXPECT_EQ(ConsolePasswordPath(), root.path() + "/etc/velmora/console-password");
    struct stat st {};
    ASSERT_EQ(::stat(ConsolePasswordPath().c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto password = LoadConsolePasswordFile(why);
    ASSERT_TRUE(password) << why;
    EXPECT_EQ(password->size(), kMadePasswordLength);
    EXPECT_TRUE(std::all_of(password->begin(), password->end(), [](char c) { return std::isalnum(c); }))
        << *password;
    // The file holds the password followed by one newline.
    EXPECT_EQ(persist::ReadTextFile(ConsolePasswordPath()), *password + "\n");

    // A second call leaves the file and its password as they were.
    EXPECT_EQ(CreateConsolePasswordFileIfMissing(why), persist::Creation::kExists);
    EXPECT_EQ(LoadConsolePasswordFile(why), password);
    EXPECT_NE(*password, first) << "two installations, one password";
    first = *password;
  }
}

TEST(ConsolePasswordFile, ThePasswordIsTheFirstLineWhenItIsOneAConsoleCanSend) {
  testing::TempMachineRoot root;
  // The folder is made here because the cases write the file directly, not through
  // CreateConsolePasswordFileIfMissing.
  ASSERT_TRUE(machine::EnsureFolder(root.path() + "/etc/velmora", 0755));
  // The first line counts, with its \n or \r\n removed, up to 1024 bytes; an empty file, an empty
  // first line, a zero byte or 1025 bytes give no password.
  const struct {
    std::string text;
    std::optional<std::string> password;
  } cases[] = {
      {"abc", "abc"},
      {"pass word\n", "pass word"},
      {"windows\r\n", "windows"},
      {"first\nsecond\n", "first"},
      {std::string(1024, 'p') + "\n", std::string(1024, 'p')},
      {"", std::nullopt},
      {"\nsecond\n", std::nullopt},
      {std::string("zero\0byte\n", 10), std::nullopt},
      {std::string(1025, 'p') + "\n", std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(persist::WriteFileAtomic(ConsolePasswordPath(), c.text, 0600));
    std::string why;
    EXPECT_EQ(LoadConsolePasswordFile(why), c.password) << c.text.substr(0, 40);
    if (!c.password) {
      // Every refusal reports the same phrase.
      EXPECT_NE(why.find("does not hold a password"), std::string::npos) << why;
    }
  }
}

// A service without a password takes the file's (made when missing) and stores its hash; the
// file stays as it is.
TEST(ConsolePasswordFile, AnUnsetPasswordIsSeededFromTheFileWhichIsMadeWhenMissing) {
  testing::TempMachineRoot root;
  ServiceSettings settings;
  // No Conf.dat exists yet, so the password loads empty.
  settings.Load();
  EXPECT_TRUE(settings.IsConsolePasswordUnset());
  EXPECT_FALSE(settings.CheckConsolePassword(""));
  const auto notes = settings.SeedConsolePassword();
  // One note for the file that was made and one for the password taken from it.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("a new one was made in " + ConsolePasswordPath()), std::string::npos) << notes[0];
  std::string why;
  const auto password = LoadConsolePasswordFile(why);
  ASSERT_TRUE(password) << why;
  EXPECT_TRUE(settings.CheckConsolePassword(*password));
  EXPECT_FALSE(settings.CheckConsolePassword(""));
  // StoreConsolePassword wrote Conf.dat itself, so nothing is left to save.
  EXPECT_FALSE(settings.IsDirty());
  const std::string stored = StoredPassword(root);
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_TRUE(VerifyPassword(stored, *password));

  // Set now: a second look changes nothing.
  EXPECT_TRUE(settings.SeedConsolePassword().empty());
  // A second seed changes neither Conf.dat nor the file.
  EXPECT_EQ(StoredPassword(root), stored);
  EXPECT_EQ(LoadConsolePasswordFile(why), password);
}

TEST(ConsolePasswordFile, APasswordAlreadySetIsKeptWhateverTheFileHolds) {
  testing::TempMachineRoot root;
  {
    ServiceSettings settings;
    // Saved from a first settings object, so the second one reads it back from Conf.dat.
    settings.SetConsolePassword("changed from a console");
    ASSERT_TRUE(settings.Save());
  }
  std::string why;
  // The file is made only now, so it holds a different password from the one set above.
  ASSERT_EQ(CreateConsolePasswordFileIfMissing(why), persist::Creation::kCreated);
  ServiceSettings settings;
  settings.Load();
  EXPECT_TRUE(settings.SeedConsolePassword().empty());
  EXPECT_TRUE(settings.CheckConsolePassword("changed from a console"));
  // value_or("?") keeps the test running if the file cannot be read, and "?" is refused too.
  EXPECT_FALSE(settings.CheckConsolePassword(LoadConsolePasswordFile(why).value_or("?")));
}

// A file others may read is refused: the password stays unset, nothing logs in, not even the
// empty password, and Conf.dat gets no password, so a mended file seeds it at the next start.
TEST(ConsolePasswordFile, AFileOthersMayReadIsRefusedAndNothingLogsIn) {
  testing::TempMachineRoot root;
  std::string why;
  ASSERT_EQ(CreateConsolePasswordFileIfMissing(why), persist::Creation::kCreated);
  const std::string password = LoadConsolePasswordFile(why).value_or("?");
  // Mode 0644 lets others read the file.
  ASSERT_EQ(::chmod(ConsolePasswordPath().c_str(), 0644), 0);
  {
    ServiceSettings settings;
    settings.Load();
    const auto notes = settings.SeedConsolePassword();
    // The file already exists, so there is no note that it was made, only the refusal.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("may be read by others"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("console logins are refused"), std::string::npos) << notes[0];
    EXPECT_TRUE(settings.IsConsolePasswordUnset());
    for (const std::string& candidate : {std::string(), password}) EXPECT_FALSE(settings.CheckConsolePassword(candidate));
    // Saving writes the empty password into Conf.dat, which lets the next start seed it.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(StoredPassword(root), "");
  }
  // Once the mode is set back, a new settings object seeds from the same file and its password
  // logs in.
  ASSERT_EQ(::chmod(ConsolePasswordPath().c_str(), 0600), 0);
  ServiceSettings settings;
  settings.Load();
  settings.SeedConsolePassword();
  EXPECT_TRUE(settings.CheckConsolePassword(password));
}

}  // namespace
}  // namespace velmora::engine
