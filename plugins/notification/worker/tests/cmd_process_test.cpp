// The command notifier starting real programs: each runs on its own with nothing of the service
// but standard input, output and error on /dev/null, is reaped when it ends, and runs as another
// user after that user's PAM logon (a user made by the test, when it runs as root).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/process/pam_logon.h"
#include "plugins/common/settings_record.h"
#include "plugins/notification/worker/cmd_obj.h"
#include "testsupport/child_process.h"
#include "testsupport/system_user/system_user.h"
#include "testsupport/temp_root.h"

namespace velmora::notification {
namespace {

using namespace std::chrono_literals;

// The probe's report as "key:value" lines.
std::vector<std::string> Lines(const std::string& report, const std::string& key) {
  // Collects the text after "key:" on each matching line, in report order; the colon must follow
  // the key directly, so a longer key sharing the prefix does not match.
  std::vector<std::string> values;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ":")) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::string Line(const std::string& report, const std::string& key) {
  const auto values = Lines(report, key);
  return values.empty() ? "<none>" : values[0];
}

std::string WaitForReport(const std::string& path) {
  // Polls for up to 10 seconds until the report file can be read, then returns it, or an empty
  // string if it never appeared; no process handle is waited on.
  testing::WaitFor([&] { return persist::ReadTextFile(path).has_value(); }, 10s);
  return persist::ReadTextFile(path).value_or("");
}

class CmdProcessTest : public ::testing::Test {
 protected:
  HRESULT Configure(const std::vector<CmdEntry>& entries) {
    worker->InitData();
    return worker->SetData(plugins::SettingsToVariant(WriteCmdSettings(entries)));
  }
  std::string Error() {
    BSTR text;
    EXPECT_EQ(worker->GetErrorMessage(&text), com::S_OK);
    return text;
  }
  std::string Path(const std::string& name) const { return root.path() + "/" + name; }

  // Members are built in order, so the machine root exists before the worker is created and is
  // torn down after it.
  testing::TempMachineRoot root;
  com::ComPtr<plugins::INotif> worker = [] {
    com::ComPtr<plugins::INotif> w;
    // Created by CreateCMDObj asking for INotif, as the module creates it, so real programs start.
    EXPECT_EQ(CreateCMDObj(plugins::INotif::kIid, w.PutVoid()), com::S_OK);
    return w;
  }();
};

TEST_F(CmdProcessTest, BothEntriesOfAnEventRunDetachedFromTheService) {
  const std::string probe = testing::IdentityProbePath();
  // The first entry names the program separately and quotes two words into one argument; the
  // second has no application, so the quoted probe path in the command line becomes argv[0].
  ASSERT_EQ(Configure({{0x100, probe, Path("first") + " \"two words\"", "", "", ""},
                       {0x100, "", "\"" + probe + "\" " + Path("second"), "", "", ""}}),
            com::S_OK);
  ASSERT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << Error();

  const std::string first = WaitForReport(Path("first"));
  const std::string second = WaitForReport(Path("second"));
  EXPECT_EQ(Lines(first, "arg"), (std::vector<std::string>{probe, Path("first"), "two words"}));
  EXPECT_EQ(Lines(second, "arg"), (std::vector<std::string>{probe, Path("second")}));
  for (const std::string& report : {first, second}) {
    // Each report must show its own process group, the three standard descriptors on /dev/null, no
    // other open descriptor, and the service's own uid.
    EXPECT_EQ(Line(report, "pgid-is-pid"), "1") << "a process group of its own";
    EXPECT_EQ(Lines(report, "stdio"), (std::vector<std::string>{"0:/dev/null", "1:/dev/null", "2:/dev/null"}));
    EXPECT_TRUE(Lines(report, "fd").empty()) << report;
    EXPECT_EQ(Line(report, "uid"), std::to_string(::getuid())) << "the service's own user";
    // Nobody waits for the program, yet it leaves no zombie behind.
    const std::string proc = "/proc/" + Line(report, "pid");
    // The probe's /proc entry disappearing shows the process was reaped after it exited; a zombie
    // would keep it.
    EXPECT_TRUE(testing::WaitFor(
        [&] {
          struct stat st {};
          return ::stat(proc.c_str(), &st) != 0;
        },
        10s))
        << proc << " is still there";
  }
}

TEST_F(CmdProcessTest, AMissingProgramFailsOnlyItsEntry) {
  const std::string probe = testing::IdentityProbePath();
  // The first program does not exist and the second writes to "after"; the event must fail yet
  // still start the second.
  ASSERT_EQ(Configure({{0x105, "/nonexistent/velmora-tool", "--now", "", "", ""},
                       {0x105, probe, Path("after"), "", "", ""}}),
            com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("", "home", 0x105), com::E_FAIL);
  EXPECT_EQ(Error(), "Failed to run: /nonexistent/velmora-tool  --now\n");
  EXPECT_NE(WaitForReport(Path("after")), "");
}

class CmdAsUserTest : public CmdProcessTest {
 protected:
  void SetUp() override {
    // Skipped rather than failed when no test user is available; the reason is printed.
    if (!user.available()) GTEST_SKIP() << "no user to run as: " << user.whyNot();
    // The service's PAM policy, where the installation puts it under the machine root.
    ASSERT_TRUE(machine::EnsureFolder(machine::PamConfigFolder(), 0755));
    const auto policy = persist::ReadTextFile(PAM_POLICY);
    ASSERT_TRUE(policy.has_value());
    ASSERT_TRUE(persist::WriteFileAtomic(machine::PamConfigFolder() + "/velmora", *policy, 0644));
  }

  testing::TestSystemUser user;
};

TEST_F(CmdAsUserTest, TheProgramTakesTheUsersIdentity) {
  const std::string report = user.home() + "/report";
  // The domain "." counts as this machine, so the logon goes ahead with the user's real password.
  ASSERT_EQ(Configure({{0x100, testing::IdentityProbePath(), report, user.name(), ".", user.password()}}), com::S_OK);
  ASSERT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << Error();
  const std::string text = WaitForReport(report);

  const passwd* entry = ::getpwnam(user.name().c_str());
  ASSERT_NE(entry, nullptr);
  const group* extra = ::getgrnam(user.extraGroup().c_str());
  ASSERT_NE(extra, nullptr);
  // The primary group and the test user's extra group, sorted, since the probe's groups line is
  // expected in ascending order separated by a blank.
  std::vector<gid_t> groups{entry->pw_gid, extra->gr_gid};
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(Line(text, "uid"), std::to_string(entry->pw_uid));
  EXPECT_EQ(Line(text, "gid"), std::to_string(entry->pw_gid));
  EXPECT_EQ(Line(text, "groups"), std::to_string(groups[0]) + " " + std::to_string(groups[1]));
  EXPECT_EQ(Line(text, "cwd"), user.home());
  // Sorted so that only the set of variables matters: exactly these five, nothing inherited from
  // the service.
  auto env = Lines(text, "env");
  std::sort(env.begin(), env.end());
  EXPECT_EQ(env, (std::vector<std::string>{"HOME=" + user.home(), "LOGNAME=" + user.name(),
                                           "PATH=/usr/local/bin:/usr/bin:/bin", "SHELL=/bin/sh",
                                           "USER=" + user.name()}));
  EXPECT_TRUE(Lines(text, "fd").empty()) << text;
}

TEST_F(CmdAsUserTest, AWrongPasswordIsRefused) {
  const std::string report = user.home() + "/report";
  // The empty domain also names this machine and only the password is wrong, so the line reads "/"
  // plus the name and the probe never writes its report.
  ASSERT_EQ(Configure({{0x100, testing::IdentityProbePath(), report, user.name(), "", "not-" + user.password()}}),
            com::S_OK);
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
  EXPECT_EQ(Error(), "Couldn't log on as: /" + user.name() + "\n");
  EXPECT_FALSE(persist::ReadTextFile(report).has_value());
}

TEST_F(CmdAsUserTest, WithoutThePolicyNobodyIsLoggedOn) {
  // Removing the copied policy must make LogonUser fail with an error text that does not contain
  // the password.
  ASSERT_EQ(::unlink((machine::PamConfigFolder() + "/velmora").c_str()), 0);
  const auto logon = process::LogonUser(user.name(), user.password());
  EXPECT_FALSE(logon.user.has_value());
  EXPECT_FALSE(logon.error.empty());
  EXPECT_EQ(logon.error.find(user.password()), std::string::npos);
}

}  // namespace
}  // namespace velmora::notification
