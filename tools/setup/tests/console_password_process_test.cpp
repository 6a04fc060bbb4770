// The console password of an installation, against the real programs: velmora-setup makes it,
// the service takes it, and the empty password never logs in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::setup {
namespace {

using testing::ConsoleClient;
using testing::VelmoraUnderTest;

// Logs in from its own loopback address, so that refused logins from the others do not hold it
// back.
bool LogsIn(const VelmoraUnderTest& velmora, const std::string& password, const std::string& from) {
  ConsoleClient console;
  return console.Connect(velmora.Port(), "127.0.0.1", from) && console.Login(password);
}

std::string PasswordPath(const testing::TempMachineRoot& root) { return root.path() + "/etc/velmora/console-password"; }

// velmora-setup over an empty module folder and no plug-in lists; its output.
std::string RunSetup(const testing::TempMachineRoot& root) {
  const std::string modules = root.path() + "/modules";
  ::mkdir(modules.c_str(), 0755);
  const auto run = testing::RunCommand(
      {testing::ProgramPath("velmora-setup"), "--modules", modules, "--components", modules});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  return run.out;
}

TEST(ConsolePassword, AFreshInstallationLogsInWithItsOwnPasswordAndNeverWithTheEmptyOne) {
  testing::TempMachineRoot root;
  const std::string out = RunSetup(root);
  EXPECT_NE(out.find("console password created: " + PasswordPath(root)), std::string::npos) << out;
  struct stat st {};
  ASSERT_EQ(::stat(PasswordPath(root).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  VelmoraUnderTest velmora{root};
  const std::string password = velmora.Password();
  EXPECT_GE(password.size(), 16u);
  const auto file = persist::ReadTextFile(PasswordPath(root));

  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_NE(velmora.Log().find("The console password was set from " + PasswordPath(root)), std::string::npos)
      << velmora.Log();
  EXPECT_FALSE(LogsIn(velmora, "", "127.0.0.2"));
  EXPECT_TRUE(LogsIn(velmora, password, "127.0.0.3"));

  // A change to the empty password is refused as a wrong old password is; a real change holds.
  ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port(), "127.0.0.1", "127.0.0.4") && console.Login(password));
  const std::string toEmpty = password + "\t";
  ASSERT_TRUE(console.Send(wire::MSG_CHANGE_PASSWORD, std::vector<uint8_t>(toEmpty.begin(), toEmpty.end())));
  const auto refused = console.Receive();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Kind(), wire::MSG_KIND_ANSWER);
  EXPECT_EQ(refused->Code(), wire::MSG_LOGIN_FAILED);
  const std::string change = password + "\tChosen by the administrator";
  ASSERT_TRUE(console.Send(wire::MSG_CHANGE_PASSWORD, std::vector<uint8_t>(change.begin(), change.end())));
  EXPECT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED));

  // The password set before is kept across a restart; the file only seeds an unset one, and stays.
  ASSERT_EQ(velmora.Stop(), 0);
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_TRUE(LogsIn(velmora, "Chosen by the administrator", "127.0.0.5"));
  EXPECT_FALSE(LogsIn(velmora, password, "127.0.0.6"));
  EXPECT_FALSE(LogsIn(velmora, "", "127.0.0.7"));
  EXPECT_EQ(persist::ReadTextFile(PasswordPath(root)), file);
  EXPECT_NE(RunSetup(root).find("console password: " + PasswordPath(root)), std::string::npos);
  EXPECT_EQ(persist::ReadTextFile(PasswordPath(root)), file);
}

// Installed without the installation step: the service makes the file itself and says where.
TEST(ConsolePassword, AServiceWithNeitherPasswordNorFileMakesOne) {
  testing::TempMachineRoot root;
  VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  const std::string password = velmora.Password();
  EXPECT_GE(password.size(), 16u);
  EXPECT_NE(velmora.Log().find("a new one was made in " + PasswordPath(root)), std::string::npos) << velmora.Log();
  EXPECT_FALSE(LogsIn(velmora, "", "127.0.0.2"));
  EXPECT_TRUE(LogsIn(velmora, password, "127.0.0.3"));
}

// A file others may read is refused with a log line, as the pair's key is: nothing logs in, the
// empty password included, until the file is mended.
TEST(ConsolePassword, AFileOthersCanReadIsRefused) {
  testing::TempMachineRoot root;
  RunSetup(root);
  VelmoraUnderTest velmora{root};
  const std::string password = velmora.Password();
  ASSERT_EQ(::chmod(PasswordPath(root).c_str(), 0644), 0);
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_FALSE(LogsIn(velmora, password, "127.0.0.2"));
  EXPECT_FALSE(LogsIn(velmora, "", "127.0.0.3"));
  EXPECT_TRUE(testing::WaitFor(
      [&] { return velmora.Log().find("Console logins are refused: no console password is set") != std::string::npos; },
      std::chrono::seconds(5)))
      << velmora.Log();
  EXPECT_NE(velmora.Log().find(PasswordPath(root) + " may be read by others (it must have mode 0600)"),
            std::string::npos)
      << velmora.Log();

  ASSERT_EQ(velmora.Stop(), 0);
  ASSERT_EQ(::chmod(PasswordPath(root).c_str(), 0600), 0);
  ASSERT_TRUE(velmora.Launch()) << velmora.Log();
  EXPECT_TRUE(LogsIn(velmora, password, "127.0.0.4"));
}

}  // namespace
}  // namespace velmora::setup
