// The command notifier's decisions, against a launcher that records instead of starting: which
// entries start, in which order, with which arguments and options, and the error lines.

#include "plugins/notification/worker/cmd_obj.h"

#include <gtest/gtest.h>

#include <set>

#include "plugins/common/settings_record.h"

namespace velmora::notification {
namespace {

using Args = std::vector<std::string>;

// Records each start and logon instead of running anything, so the tests see exactly what CMDObj
// asks for.
class RecordingLauncher : public process::Launcher {
 public:
  struct Started {
    Args argv;
    process::StartOptions options;
  };

  process::StartResult Start(const Args& argv, const process::StartOptions& options) override {
    started.push_back({argv, options});
    process::StartResult result;
    // A start fails only for a program listed in missing; an empty argv is looked up under the
    // empty name.
    result.started = !missing.count(argv.empty() ? "" : argv[0]);
    return result;
  }
  process::LogonResult Logon(const std::string& user, const std::string& password) override {
    logons.push_back(user + ":" + password);
    process::LogonResult result;
    // Only the password "right" succeeds, giving uid 1234, gid 5678, groups 5678 and 42 and home
    // /home/<user>; any other password returns no user.
    if (password == "right") result.user = process::UserAccount{user, 1234, 5678, {5678, 42}, "/home/" + user, "/bin/sh"};
    return result;
  }

  std::vector<Started> started;
  std::vector<std::string> logons;
  std::set<std::string> missing;
};

class CmdObjTest : public ::testing::Test {
 protected:
  // InitData runs first, so each Configure replaces the entries left by an earlier call instead of
  // appending to them.
  HRESULT Configure(const std::vector<CmdEntry>& entries) {
    worker->InitData();
    return worker->SetData(plugins::SettingsToVariant(WriteCmdSettings(entries)));
  }
  HRESULT Raise(int16_t code) { return worker->DoEntryPoint("1.2.3.4", "Office", code); }
  // Reads through GetErrorMessage, which for CMDObj also clears the text.
  std::string Error() {
    BSTR text;
    EXPECT_EQ(worker->GetErrorMessage(&text), com::S_OK);
    return text;
  }

  RecordingLauncher launcher;
  // Built directly on the recording launcher instead of through CreateCMDObj; the explicit AddRef
  // gives the reference that Adopt takes over.
  com::ComPtr<CMDObj> worker = com::ComPtr<CMDObj>::Adopt([this] {
    auto* w = new CMDObj(launcher);
    w->AddRef();
    return w;
  }());
};

TEST_F(CmdObjTest, EntriesOfTheEventStartInListOrderWithoutAShell) {
  // Two of the three entries are bound to 0x100. The first shows quotes grouping "b c" while $HOME
  // and ; stay literal. The second has its program only in the command line.
  ASSERT_EQ(Configure({{0x100, "/usr/bin/first", "a \"b c\" $HOME;rm", "", "", ""},
                       {0x105, "/usr/bin/other", "", "", "", ""},
                       {0x100, "", "/usr/bin/second x", "", "", ""}}),
            com::S_OK);
  EXPECT_EQ(Raise(0x100), com::S_OK);
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.started[0].argv, (Args{"/usr/bin/first", "a", "b c", "$HOME;rm"}));
  EXPECT_EQ(launcher.started[1].argv, (Args{"/usr/bin/second", "x"}));
  for (const auto& s : launcher.started) {
    EXPECT_FALSE(s.options.wait);
    EXPECT_TRUE(s.options.newProcessGroup);
    EXPECT_EQ(s.options.outputFile, "/dev/null");
    EXPECT_FALSE(s.options.runAs.has_value());
  }
  EXPECT_TRUE(launcher.logons.empty());
  // An event with no entries succeeds and starts nothing.
  EXPECT_EQ(Raise(0x101), com::S_OK) << "no entry is bound to it";
  EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(CmdObjTest, TheStoredCommandLineKeepsTheInsertedBlank) {
  // Checks the stored entries after events. An entry with an application keeps a command line with
  // exactly one leading blank, even after two events, and that blank never becomes an empty
  // argument.
  ASSERT_EQ(Configure({{0x100, "/usr/bin/notepad", "x.txt", "", "", ""}, {0x100, "", "/bin/true", "", "", ""},
                       {0x100, "/bin/true", "", "", "", ""}}),
            com::S_OK);
  EXPECT_EQ(Raise(0x100), com::S_OK);
  EXPECT_EQ(Raise(0x100), com::S_OK);
  EXPECT_EQ(worker->entries()[0].commandLine, " x.txt") << "one blank, also after the second event";
  EXPECT_EQ(worker->entries()[1].commandLine, "/bin/true") << "no application: no blank";
  EXPECT_EQ(worker->entries()[2].commandLine, "");
  EXPECT_EQ(launcher.started[0].argv, (Args{"/usr/bin/notepad", "x.txt"})) << "the blank is no argument";
  EXPECT_EQ(launcher.started[2].argv, (Args{"/bin/true"}));
}

TEST_F(CmdObjTest, AProgramThatDoesNotStartFailsOnlyItsEntry) {
  launcher.missing = {"/missing/prog"};
  ASSERT_EQ(Configure({{0x100, "/missing/prog", "-v", "", "", ""}, {0x100, "/usr/bin/next", "", "", "", ""}}),
            com::S_OK);
  EXPECT_EQ(Raise(0x100), com::E_FAIL);
  EXPECT_EQ(launcher.started.size(), 2u) << "the entry after the failing one still starts";
  // The two blanks come from the application, a blank, and the stored command line " -v", which
  // carries its own inserted blank.
  EXPECT_EQ(Error(), "Failed to run: /missing/prog  -v\n");
  EXPECT_EQ(Error(), "") << "reading the error text clears it";
  // The lines of every failing call collect until the text is read.
  EXPECT_EQ(Raise(0x100), com::E_FAIL);
  EXPECT_EQ(Raise(0x100), com::E_FAIL);
  EXPECT_EQ(Error(), "Failed to run: /missing/prog  -v\nFailed to run: /missing/prog  -v\n");
}

TEST_F(CmdObjTest, AnotherUserIsLoggedOnAndTheProgramRunsAsThatUser) {
  // Both "." and the empty domain count as this machine, so both users are logged on, in list
  // order.
  ASSERT_EQ(Configure({{0x100, "/usr/bin/id", "", "operator", ".", "right"},
                       {0x100, "/usr/bin/id", "", "nobody2", "", "right"}}),
            com::S_OK);
  EXPECT_EQ(Raise(0x100), com::S_OK);
  EXPECT_EQ(launcher.logons, (std::vector<std::string>{"operator:right", "nobody2:right"}));
  ASSERT_EQ(launcher.started.size(), 2u);
  ASSERT_TRUE(launcher.started[0].options.runAs.has_value());
  EXPECT_EQ(launcher.started[0].options.runAs->name, "operator");
  EXPECT_EQ(launcher.started[0].options.runAs->uid, 1234u);
}

TEST_F(CmdObjTest, ALogonThatFailsNamesTheDomainAsStored) {
  ASSERT_EQ(Configure({{0x100, "/usr/bin/id", "", "operator", ".", "wrong"},
                       {0x100, "/usr/bin/id", "", "operator", "", "wrong"},
                       {0x100, "/usr/bin/id", "", "operator", "CORP", "right"},
                       {0x100, "/usr/bin/ok", "", "", "", ""}}),
            com::S_OK);
  EXPECT_EQ(Raise(0x100), com::E_FAIL);
  EXPECT_EQ(Error(), "Couldn't log on as: ./operator\nCouldn't log on as: /operator\nCouldn't log on as: CORP/operator\n");
  // The domain CORP is refused before any logon, so only two of the three users reach Logon. Each
  // failure line prints domain/user as stored, and the entry without a user still starts.
  EXPECT_EQ(launcher.logons.size(), 2u) << "a domain of another machine is not even tried";
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].argv, (Args{"/usr/bin/ok"}));
}

TEST_F(CmdObjTest, SettingsAreAppendedAndInitDataForgetsThem) {
  ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(WriteCmdSettings({{0x100, "/a", "", "", "", ""}}))), com::S_OK);
  ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(WriteCmdSettings({{0x100, "/b", "", "", "", ""}}))), com::S_OK);
  // A Variant that is not a settings record leaves the entries unchanged and still returns S_OK.
  EXPECT_EQ(worker->SetData(com::Variant::I4(7)), com::S_OK) << "any other Variant is ignored";
  ASSERT_EQ(worker->entries().size(), 2u);
  EXPECT_EQ(worker->InitData(), com::S_OK);
  EXPECT_TRUE(worker->entries().empty());
  int32_t id = 0;
  EXPECT_EQ(worker->GetID(&id), com::S_OK);
  // 2 is the command notifier's plug-in id, kNotifierCommand.
  EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace velmora::notification
