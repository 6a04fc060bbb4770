// Programs started for another user of the system, and PAM logons, with a user made by the test
// (which takes root: skipped otherwise) and the service's PAM policy in a temporary machine root.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>

#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "platform/process/pam_logon.h"
#include "platform/process/process.h"
#include "testsupport/system_user/system_user.h"
#include "testsupport/temp_root.h"

namespace velmora::process {
namespace {

// root must carry uid and gid 0 and have group 0 among its groups, and its login environment must
// use the wider search path with sbin folders; an unknown name and an empty name both give
// nullopt.
TEST(UserAccounts, AreFoundWithTheirGroups) {
  const auto root = FindUserAccount("root");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->uid, 0u);
  EXPECT_EQ(root->gid, 0u);
  EXPECT_NE(std::find(root->groups.begin(), root->groups.end(), 0u), root->groups.end());
  EXPECT_EQ(LoginEnvironment(*root),
            (std::vector<std::string>{"HOME=" + root->home, "USER=root", "LOGNAME=root", "SHELL=" + root->shell,
                                      "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"}));
  EXPECT_FALSE(FindUserAccount("no-such-user-of-velmora").has_value());
  EXPECT_FALSE(FindUserAccount("").has_value());
}

class AsUser : public ::testing::Test {
 protected:
  // The members root and user are built before SetUp runs, so the policy from PAM_POLICY is
  // written into the PAM folder of the temporary machine root.
  void SetUp() override {
    if (!user.available()) GTEST_SKIP() << "no user to run as: " << user.whyNot();
    ASSERT_TRUE(machine::EnsureFolder(machine::PamConfigFolder(), 0755));
    ASSERT_TRUE(persist::WriteFileAtomic(machine::PamConfigFolder() + "/velmora",
                                         persist::ReadTextFile(PAM_POLICY).value_or(""), 0644));
  }

  testing::TempMachineRoot root;
  testing::TestSystemUser user;
};

TEST_F(AsUser, ALogonChecksThePasswordAndGivesTheUsersGroups) {
  // A good password must yield the account with the test user's name and home, and with the extra
  // group the test user was given.
  const LogonResult good = LogonUser(user.name(), user.password());
  ASSERT_TRUE(good.user.has_value()) << good.error;
  EXPECT_EQ(good.user->name, user.name());
  EXPECT_EQ(good.user->home, user.home());
  const group* extra = ::getgrnam(user.extraGroup().c_str());
  ASSERT_NE(extra, nullptr);
  EXPECT_NE(std::find(good.user->groups.begin(), good.user->groups.end(), extra->gr_gid), good.user->groups.end());

  // A wrong password and an empty one are refused (each with PAM's delay after a failure).
  for (const std::string& password : {std::string("wrong"), std::string()}) {
    const LogonResult bad = LogonUser(user.name(), password);
    EXPECT_FALSE(bad.user.has_value()) << password;
    EXPECT_FALSE(bad.error.empty()) << password;
  }
}

TEST_F(AsUser, AProgramThatCannotStartIsReportedAtOnce) {
  const auto account = FindUserAccount(user.name());
  ASSERT_TRUE(account.has_value());
  StartOptions options;
  options.runAs = account;
  // Even when started as another user, a missing program comes back at once as ENOENT.
  const StartResult missing = Start({"/nonexistent/velmora-program"}, options);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ENOENT);
  // A program the user may not run: the probe copied where only root can read and run it.
  const std::string locked = root.path() + "/locked-probe";
  const auto bytes = persist::ReadFile(testing::IdentityProbePath());
  ASSERT_TRUE(bytes.has_value());
  // Mode 0700 leaves only the owner able to run the copy, so starting it as the test user must
  // fail at once with EACCES.
  ASSERT_TRUE(persist::WriteFileAtomic(locked, *bytes, 0700));
  const StartResult refused = Start({locked, user.home() + "/r"}, options);
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(refused.error, EACCES);
}

TEST_F(AsUser, TheProgramIsFoundOnTheUsersPathAndGetsTheExtraEnvironment) {
  const auto account = FindUserAccount(user.name());
  ASSERT_TRUE(account.has_value());
  StartOptions options;
  options.runAs = account;
  options.wait = true;
  // The PATH in extraEnv replaces the login PATH, and "sh" has no slash, so it must be found
  // through that path; /tmp overrides the user's home as the working directory.
  options.extraEnv = {"VELMORA_EVENT=256", "PATH=/usr/bin:/bin"};
  options.workingDirectory = "/tmp";
  const std::string report = user.home() + "/report";
  // The report path follows the script, so the shell sees it as $0.
  const StartResult run = Start({"sh", "-c", "env > \"$0\"; pwd >> \"$0\"; id -u >> \"$0\"", report}, options);
  ASSERT_TRUE(run.started) << run.ErrorText();
  EXPECT_EQ(run.exitCode, 0);
  const std::string text = persist::ReadTextFile(report).value_or("");
  EXPECT_THAT(text, ::testing::HasSubstr("VELMORA_EVENT=256\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("PATH=/usr/bin:/bin\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("USER=" + user.name() + "\n"));
  // The last two lines come from pwd and id -u, proving the child ran in /tmp under the user's
  // uid.
  EXPECT_THAT(text, ::testing::EndsWith("/tmp\n" + std::to_string(account->uid) + "\n"));
}

}  // namespace
}  // namespace velmora::process
