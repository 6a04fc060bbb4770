// The service's log on a full disk, with the real velmora program: its Log folder is a small
// tmpfs of the service's own mount namespace, filled by a file of the test's.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "protocol/wire/message_codes.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/full_data_folder.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;

// Whether every line of a raw log is whole: it ends with CR LF and holds one date and time, at
// its start.
::testing::AssertionResult WholeLines(const std::string& raw) {
  static const std::regex stamp(R"(\d\d/\d\d/\d\d\t\d\d:\d\d:\d\d\t)");
  if (raw.empty() || raw.size() < 2 || raw.compare(raw.size() - 2, 2, "\r\n") != 0) {
    return ::testing::AssertionFailure() << "the log does not end with a line end: " << raw;
  }
  for (size_t start = 0; start < raw.size();) {
    const size_t end = raw.find("\r\n", start);
    const std::string line = raw.substr(start, end - start);
    const auto stamps = std::distance(std::sregex_iterator(line.begin(), line.end(), stamp), std::sregex_iterator());
    if (stamps != 1 || !std::regex_search(line, stamp, std::regex_constants::match_continuous) ||
        line.find_first_of("\r\n") != std::string::npos) {
      return ::testing::AssertionFailure() << "not a whole line: " << line;
    }
    start = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// One wrong password from `from`; true when it was answered as refused.
bool WrongPasswordFrom(uint16_t port, const std::string& from) {
  testing::ConsoleClient c;
  if (!c.Connect(port, "127.0.0.1", from) || !c.Send(wire::MSG_LOGIN, {'n', 'o'})) return false;
  const auto answer = c.Receive(10s);
  return answer && answer->Kind() == wire::MSG_KIND_ANSWER && answer->Code() == wire::MSG_LOGIN_FAILED;
}

// Wrong passwords from new addresses each have a log line of their own, until a line no longer
// fits: that line is taken back whole, as are the two after it, so the log holds only whole lines.
// Once there is room, the next line comes after a line of its own that says three were lost.
TEST(VelmoraLogFolder, AFullDiskCutsNoLineAndTheLogSaysHowManyWereLost) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  ASSERT_TRUE(velmora.Start());  // makes the folders and the password file
  ASSERT_EQ(velmora.Stop(), 0);
  velmora.SetExecPrefix(testing::SmallDataFolderPrefix(root.LogFolder(), 64));
  ASSERT_TRUE(velmora.Launch());
  testing::ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));
  // The log as the service sees it, in its own mount namespace.
  const auto raw = [&] { return velmora.Log(); };
  // The log's trim (the log is under its limit: it keeps it) answers once what waits is appended.
  const auto appended = [&] {
    return console.Send(wire::MSG_TRIM_LOG) && console.Expect(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE);
  };
  const auto lineOf = [](const std::string& from) {
    return "\t1 failed console login(s) from " + from + " since the last report\r\n";
  };

  testing::FullDataFolder full(velmora.Pid(), root.LogFolder());
  ASSERT_TRUE(full.ok());
  // The log's last page has room for a few dozen lines (a tmpfs counts whole pages).
  int firstLost = 0;
  for (int i = 1; i <= 55 && firstLost == 0; ++i) {
    const std::string from = "127.46.0." + std::to_string(i);
    ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), from)) << from;
    ASSERT_TRUE(appended());
    if (raw().find(lineOf(from)) == std::string::npos) firstLost = i;
  }
  ASSERT_NE(firstLost, 0) << "the log never filled its page: " << raw();
  for (int i = firstLost + 1; i <= firstLost + 2; ++i) {
    ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), "127.46.0." + std::to_string(i)));
    ASSERT_TRUE(appended());
  }
  EXPECT_TRUE(WholeLines(raw()));

  ASSERT_TRUE(full.MakeRoom());
  ASSERT_TRUE(WrongPasswordFrom(velmora.Port(), "127.46.1.1"));
  ASSERT_TRUE(appended());
  const std::string log = raw();
  EXPECT_TRUE(WholeLines(log));
  const std::string lost = "\t3 log lines were lost: the log could not be written (No space left on device)\r\n";
  const size_t at = log.find(lost);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(lost, at + 1), std::string::npos) << log;
  EXPECT_EQ(log.find(lineOf("127.46.1.1")), at + lost.size() + 17) << log;  // the next line, after its stamp
  for (int i = firstLost; i <= firstLost + 2; ++i) {
    EXPECT_EQ(log.find(lineOf("127.46.0." + std::to_string(i))), std::string::npos) << i;
  }
  ASSERT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::engine
