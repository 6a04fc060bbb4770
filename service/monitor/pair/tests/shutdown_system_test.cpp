// ShutdownSystem with its command replaced by a recorder program: what it starts, how, and what
// it makes of the command's end. The real default command is never run here.

#include "service/monitor/pair/shutdown_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_root.h"

namespace velmora::pair {
namespace {

// The service key holds the shutdown command value that each test writes.
constexpr const char* kServiceKey = "Software\\Orrwick Software\\Velmora";

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test carries on after
// a failure here.
void SetCommandValue(const registry::Value& value) {
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceKey, key).ok());
  ASSERT_TRUE(key.SetValue(kShutdownCommandValue, value).ok());
}

// The recorder writes its arguments to `record` and exits with `exitCode`.
std::string RecorderCommand(const std::string& record, int exitCode) {
  // The recorder path and the record path are quoted so that they stay single arguments; the exit
  // code is the last, unquoted argument.
  return std::string("\"") + RECORDER + "\" \"" + record + "\" " + std::to_string(exitCode);
}

TEST(ShutdownSystem, RunsTheConfiguredCommandWithoutAShell) {
  testing::TempMachineRoot root;
  const std::string record = root.path() + "/record.txt";
  const std::string marker = root.path() + "/marker";
  // A shell would split at ';' and run touch; without a shell, "now;touch" and the marker path
  // reach the recorder as plain arguments.
  SetCommandValue(registry::Value::String(RecorderCommand(record, 0) + " now;touch " + marker));

  EXPECT_TRUE(ShutdownSystem());
  const auto text = persist::ReadTextFile(record);
  ASSERT_TRUE(text) << "the command did not run";
  // The recorder writes one "arg:" line per argument: the exit code, then the two trailing words
  // unsplit.
  EXPECT_NE(text->find("arg:0\narg:now;touch\narg:" + marker + "\n"), std::string::npos) << *text;
  // The marker must not exist, which shows that nothing ran the text after ';'.
  EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "a shell ran the text after ';'";
}

TEST(ShutdownSystem, FailsWhenTheCommandFailsOrCannotStart) {
  testing::TempMachineRoot root;
  const std::string record = root.path() + "/record.txt";
  SetCommandValue(registry::Value::String(RecorderCommand(record, 3)));
  // Exit code 3 makes the call fail even though the recorder ran, as the record file shows.
  EXPECT_FALSE(ShutdownSystem());
  EXPECT_TRUE(persist::ReadTextFile(record)) << "it ran, and said no";

  SetCommandValue(registry::Value::String(root.path() + "/no-such-program --now"));
  EXPECT_FALSE(ShutdownSystem());

  SetCommandValue(registry::Value::String(""));
  EXPECT_FALSE(ShutdownSystem()) << "an empty command starts nothing";
}

TEST(ShutdownSystem, ACommandStillRunningAtTheLimitFails) {
  testing::TempMachineRoot root;
  // A limit of 100 ms against a two-second sleep: the call must give up long before the command
  // ends.
  SetCommandValue(registry::Value::String("sleep 2"));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(ShutdownSystem(std::chrono::milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "waited for the command's end";
}

TEST(ShutdownCommand, IsTheDefaultWhenNothingIsConfigured) {
  testing::TempMachineRoot root;
  // With no service key at all, the built-in default command is returned.
  EXPECT_EQ(ShutdownCommand(), std::optional<std::string>("systemctl poweroff")) << "no service key";

  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, kServiceKey, key).ok());
  ASSERT_TRUE(key.SetString("ServerPort", "42555").ok());
  // An unrelated value under the key still leaves the default in place.
  EXPECT_EQ(ShutdownCommand(), std::optional<std::string>("systemctl poweroff")) << "no value";
}

TEST(ShutdownCommand, AValueThatIsNoTextRunsNothing) {
  testing::TempMachineRoot root;
  // A DWORD where text is expected gives no command rather than the default, so the call starts
  // nothing.
  SetCommandValue(registry::Value::Dword(1));
  EXPECT_EQ(ShutdownCommand(), std::nullopt);
  EXPECT_FALSE(ShutdownSystem());
}

}  // namespace
}  // namespace velmora::pair
