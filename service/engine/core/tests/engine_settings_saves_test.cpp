// The console's changes of the settings and Conf.dat: a change waits for the file as a list's
// change waits for its list file, changes waiting together are written once, a write that fails
// takes back every change it carried, and any write of the whole file (the save tick's, a
// password change's) leaves the changes it carried saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "testsupport/text_count.h"

namespace velmora::engine {
namespace {

class EngineSettingsSaves : public ::testing::Test {
 protected:
  std::string Conf() { return f.settings.GetDataFolder() + kConfFileName; }
  // Conf.dat as it stands on disk (defaults when there is none).
  ConfData OnDisk() {
    ConfData conf;
    if (const auto bytes = persist::ReadFile(Conf())) DecodeConf(*bytes, conf);
    return conf;
  }
  ino_t Inode() {
    struct stat st {};
    return ::stat(Conf().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Conf.dat's name taken by a folder: no write replaces it, even by root.
  void RefuseWrites() {
    std::filesystem::remove(Conf());
    ASSERT_EQ(::mkdir(Conf().c_str(), 0700), 0);
  }

  EngineFixture f;
};

TEST_F(EngineSettingsSaves, ChangesWaitingTogetherAreWrittenOnceAndTakenBackTogether) {
  ASSERT_TRUE(f.engine.SaveSettings());
  const ino_t first = Inode();
  ChangeTicket retry = f.engine.ChangeSetting(&ConfData::retryLimit, 7);
  ChangeTicket proxy = f.engine.ChangeSetting(&ConfData::proxy, std::string("proxy.invalid:3128"));
  EXPECT_TRUE(retry.Waiting());
  EXPECT_TRUE(proxy.Waiting());
  EXPECT_EQ(OnDisk().retryLimit, kDefaultRetryLimit);  // made in memory only, so far
  EXPECT_EQ(f.settings.GetRetryLimit(), 7);

  EXPECT_TRUE(retry.Save());
  EXPECT_FALSE(proxy.Waiting()) << "written with the first";
  const ino_t second = Inode();
  EXPECT_NE(second, first);
  EXPECT_TRUE(proxy.Save());
  EXPECT_EQ(Inode(), second) << "written once for both";
  EXPECT_EQ(OnDisk().retryLimit, 7);
  EXPECT_EQ(OnDisk().proxy, "proxy.invalid:3128");
  EXPECT_FALSE(f.settings.IsDirty());

  RefuseWrites();
  EventMask mask;
  mask.fill(0xFF);
  ChangeTicket again = f.engine.ChangeSetting(&ConfData::retryLimit, 9);
  ChangeTicket events = f.engine.ChangeSetting(&ConfData::eventMask, mask);
  ChangeTicket same = f.engine.ChangeSetting(&ConfData::retryLimit, 11);
  EXPECT_FALSE(events.Save());
  for (const ChangeTicket* ticket : {&again, &events, &same}) {
    EXPECT_FALSE(ticket->Waiting());
    EXPECT_NE(ticket->FailureReason().find("cannot replace " + Conf() + ": Is a directory"), std::string::npos)
        << ticket->FailureReason();
  }
  EXPECT_FALSE(again.Save());
  // Taken back, the last made first: the settings are what the file held.
  EXPECT_EQ(f.settings.GetRetryLimit(), 7);
  EXPECT_EQ(f.settings.GetEventMask(), EventMask{});
  EXPECT_EQ(f.settings.GetProxy(), "proxy.invalid:3128");
  const std::string log = f.LogText();
  EXPECT_EQ(testing::CountOf(log, "3 console changes to Conf.dat were not made: cannot replace " + Conf() +
                                      ": Is a directory"),
            1u)
      << log;
}

// A change waiting when the save tick writes Conf.dat is saved by that write; a change waiting
// when the tick cannot write it is taken back, and the tick's line counts it.
TEST_F(EngineSettingsSaves, TheSaveTickSettlesTheChangesWaiting) {
  ChangeTicket retry = f.engine.ChangeSetting(&ConfData::retryLimit, 7);
  f.engine.OnSaveTimer();
  EXPECT_FALSE(retry.Waiting());
  EXPECT_EQ(OnDisk().retryLimit, 7);

  RefuseWrites();
  ChangeTicket limit = f.engine.ChangeSetting(&ConfData::logSizeLimit, 20000);
  f.engine.OnSaveTimer();
  EXPECT_FALSE(limit.Save());
  EXPECT_EQ(f.settings.GetLogSizeLimit(), kDefaultLogSizeLimit);
  EXPECT_NE(f.LogText().find("A console's change to Conf.dat was not made: cannot replace " + Conf()),
            std::string::npos)
      << f.LogText();
}

// A password change writes the whole file, the settings' changes waiting included: they are
// saved with it, so a later write that fails cannot take back what the file holds.
TEST_F(EngineSettingsSaves, APasswordChangeSavesTheChangesItCarries) {
  ChangeTicket retry = f.engine.ChangeSetting(&ConfData::retryLimit, 7);
  std::string error;
  ASSERT_TRUE(f.engine.StoreConsolePassword("new password", &error)) << error;
  EXPECT_FALSE(retry.Waiting());
  EXPECT_EQ(OnDisk().retryLimit, 7);
  RefuseWrites();
  EXPECT_TRUE(retry.Save());
  EXPECT_EQ(f.settings.GetRetryLimit(), 7);
  EXPECT_TRUE(f.settings.CheckConsolePassword("new password"));

  // Not written: the password stays, and the change waiting keeps waiting for its own write.
  ChangeTicket proxy = f.engine.ChangeSetting(&ConfData::proxy, std::string("proxy.invalid:3128"));
  EXPECT_FALSE(f.engine.StoreConsolePassword("other", &error));
  EXPECT_TRUE(proxy.Waiting());
  EXPECT_TRUE(f.settings.CheckConsolePassword("new password"));
  EXPECT_FALSE(proxy.Save());
  EXPECT_EQ(f.settings.GetProxy(), "");
}

}  // namespace
}  // namespace velmora::engine
