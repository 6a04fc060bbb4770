// The console protocol against a real velmora program on a loopback port under a temporary
// machine root.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/password_hash.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/message_data.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/text_count.h"
#include "testsupport/temp_root.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleClient;
using Bytes = std::vector<uint8_t>;

// Copies the string's characters as bytes with no terminator, the form the console expects for
// passwords, the proxy and the password change.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each test gets its own temporary machine root and a velmora process under it; root is declared
// first, so it is built before velmora and destroyed after it.
class ConsoleProcess : public ::testing::Test {
 protected:
  void Start(const std::string& filter = {}) {
    // A failed start ends the test at once and prints the service's log.
    ASSERT_TRUE(velmora.Start(filter)) << velmora.Log();
  }
  // Uses EXPECT, because ASSERT cannot be used in a function returning a value; the client is
  // returned even when connecting or logging in fails, so the caller's next check fails instead.
  std::unique_ptr<ConsoleClient> LoggedIn() {
    auto client = std::make_unique<ConsoleClient>();
    EXPECT_TRUE(client->Connect(velmora.Port()));
    EXPECT_TRUE(client->Login(velmora.Password()));
    return client;
  }
  // Sends a request and returns its one answer.
  wire::ProtocolMessage Ask(ConsoleClient& c, uint16_t code, const Bytes& data = {}) {
    EXPECT_TRUE(c.Send(code, data));
    // A lost answer becomes a default message, which fails the caller's comparison rather than
    // dereferencing an empty optional.
    return c.Receive().value_or(wire::ProtocolMessage());
  }

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
};

TEST_F(ConsoleProcess, NothingIsAnsweredBeforeTheLogin) {
  Start();
  ConsoleClient c;
  ASSERT_TRUE(c.Connect(velmora.Port()));
  // Both requests come before the login, so the server must drop them silently while keeping the
  // connection open for the login that follows.
  ASSERT_TRUE(c.Send(wire::MSG_GET_VERSION));
  ASSERT_TRUE(c.Send(wire::MSG_GET_HA_MODE));
  EXPECT_TRUE(c.ReceivesNothing(300ms));

  ASSERT_TRUE(c.Send(wire::MSG_LOGIN, Text(velmora.Password())));
  // The login is answered with the ANSWER kind, while requests for values are answered with the
  // DATA kind.
  EXPECT_EQ(c.Receive(), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
  EXPECT_EQ(Ask(c, wire::MSG_GET_VERSION),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_VERSION, Bytes{4, 3, 1, 0}));
}

// The console port is held by another socket when the service starts: the service says so once,
// keeps trying, and a console logs in within seconds of the port coming free.
TEST_F(ConsoleProcess, APortHeldAtTheStartTakesAConsoleOnceItComesFree) {
  const uint16_t port = testing::FreeTcpPort();
  auto squatter = std::make_unique<wire::FramedSocket>();
  ASSERT_TRUE(squatter->Listen(port, "127.0.0.1", 1));
  velmora.SetPort(port);
  velmora.SetStartLimit(60s);
  // Start blocks until the service listens, which cannot happen while the port is held, so it runs
  // on another thread under the raised 60 s limit.
  auto started = std::async(std::launch::async, [&] { return velmora.Start(); });
  const std::string failed = "ERROR: TCP/IP Server couldn't start! Port=" + std::to_string(port);
  ASSERT_TRUE(testing::WaitFor([&] { return velmora.Log().find(failed) != std::string::npos; }, 20s))
      << velmora.Log();
  // The pause lets several retries fail, so the count of failure lines at the end shows that the
  // retries are not each logged.
  std::this_thread::sleep_for(2s);  // several tries
  squatter.reset();
  const auto freed = std::chrono::steady_clock::now();
  // Blocks until Start returns, which is only after the freed port has been taken.
  ASSERT_TRUE(started.get()) << velmora.Log();
  auto console = LoggedIn();
  // Within seconds: a few pauses between tries at most.
  EXPECT_LT(std::chrono::steady_clock::now() - freed, 10s);
  EXPECT_EQ(Ask(*console, wire::MSG_GET_VERSION),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_VERSION, Bytes{4, 3, 1, 0}));
  EXPECT_EQ(testing::CountOf(velmora.Log(), failed), 1u) << velmora.Log();
  // Exactly one start line: the retries end once listening succeeds.
  EXPECT_EQ(testing::CountOf(velmora.Log(), "TCP/IP Server started succeesfuly!"), 1u) << velmora.Log();
}

TEST_F(ConsoleProcess, AWrongPasswordIsRefusedAndTheConnectionClosed) {
  Start();
  ConsoleClient c;
  ASSERT_TRUE(c.Connect(velmora.Port()));
  ASSERT_TRUE(c.Send(wire::MSG_LOGIN, Text("S3cret")));
  EXPECT_EQ(c.Receive(), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED));
  // The result is ignored because the server may already have closed the socket; WaitClosed makes
  // the check.
  c.Send(wire::MSG_GET_VERSION);
  EXPECT_TRUE(c.WaitClosed());
  // The pointer is never null, so the real checks are the EXPECTs inside LoggedIn.
  EXPECT_TRUE(LoggedIn());  // the right password still works on a new connection
}

TEST_F(ConsoleProcess, SettingsRoundTripAndAreSavedAtStop) {
  Start();
  auto c = LoggedIn();
  // The sets are not answered; the Asks below pass only if the server handled the sets of this
  // connection before them.
  c->Send(wire::MSG_SET_LOG_LIMIT, wire::U32Data(50000));
  c->Send(wire::MSG_SET_RETRY_LIMIT, wire::U32Data(3));
  c->Send(wire::MSG_SET_VERSION_CHECK_DAYS, wire::U32Data(0));
  c->Send(wire::MSG_SET_FORCED_UPDATE_DAYS, wire::U32Data(7));
  c->Send(wire::MSG_SET_PROXY, Text("proxy.example:3128"));
  const Bytes mask = {0, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x80};
  c->Send(wire::MSG_SET_EVENT_MASK, mask);

  EXPECT_EQ(Ask(*c, wire::MSG_GET_LOG_LIMIT),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOG_LIMIT, wire::U32Data(50000)));
  EXPECT_EQ(Ask(*c, wire::MSG_GET_RETRY_LIMIT),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_RETRY_LIMIT, wire::U32Data(3)));
  EXPECT_EQ(Ask(*c, wire::MSG_GET_VERSION_CHECK_DAYS),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_VERSION_CHECK_DAYS, wire::U32Data(0)));
  // The request is sent under the answer's code; MSG_EVENT_MASK below is used the same way.
  EXPECT_EQ(Ask(*c, wire::MSG_FORCED_UPDATE_DAYS),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_FORCED_UPDATE_DAYS, wire::U32Data(7)));
  EXPECT_EQ(Ask(*c, wire::MSG_GET_PROXY),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_PROXY, Text("proxy.example:3128")));
  EXPECT_EQ(Ask(*c, wire::MSG_EVENT_MASK), wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_EVENT_MASK, mask));
  Bytes mode = wire::U32Data(2);
  // The request carries the u32 padded with zero bytes to 8 bytes, while the answer carries only
  // the u32.
  mode.resize(8);
  EXPECT_EQ(Ask(*c, wire::MSG_SET_HA_MODE, mode),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(2)));
  // The old and new passwords are separated by a tab.
  EXPECT_EQ(Ask(*c, wire::MSG_CHANGE_PASSWORD, Text(velmora.Password() + "\tn3w")),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED));

  // The settings are read from Conf.dat only after a stop that exits with 0.
  ASSERT_EQ(velmora.Stop(), 0);
  const auto bytes = persist::ReadFile(root.DataFolder() + "Conf.dat");
  ASSERT_TRUE(bytes);
  engine::ConfData conf;
  engine::DecodeConf(*bytes, conf);
  EXPECT_EQ(conf.logSizeLimit, 50000);
  EXPECT_EQ(conf.retryLimit, 3);
  EXPECT_EQ(conf.versionCheckDays, 0);
  EXPECT_EQ(conf.forcedUpdateDays, 7);
  EXPECT_EQ(conf.proxy, "proxy.example:3128");
  EXPECT_EQ(Bytes(conf.eventMask.begin(), conf.eventMask.end()), mask);
  EXPECT_EQ(conf.haMode, 2u);
  // The file holds a hash, not the text, and the hash must verify against the new password.
  EXPECT_TRUE(engine::IsPasswordHash(conf.consolePassword));
  EXPECT_TRUE(engine::VerifyPassword(conf.consolePassword, "n3w"));
}

TEST_F(ConsoleProcess, TheLogIsReadAndClearedOnRequest) {
  Start();
  auto c = LoggedIn();
  const wire::ProtocolMessage log = Ask(*c, wire::MSG_GET_LOG);
  EXPECT_EQ(log.Code(), wire::MSG_LOG_TEXT);
  EXPECT_NE(wire::DataText(log).find("\tVelmora has started!\n"), std::string::npos) << wire::DataText(log);

  ASSERT_TRUE(c->Send(wire::MSG_CLEAR_LOG));
  // Clearing is answered by a log-size notification of 0; Expect passes over any other messages
  // until it arrives.
  EXPECT_EQ(c->Expect(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, wire::U32Data(0)));
  // Once cleared, the log cannot be read and the request is answered with LOG_UNAVAILABLE.
  EXPECT_EQ(Ask(*c, wire::MSG_GET_LOG), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOG_UNAVAILABLE));
}

TEST_F(ConsoleProcess, QueuedTasksAnswerTheConsoleThatAsked) {
  Start();
  auto asking = LoggedIn();
  auto other = LoggedIn();
  ASSERT_TRUE(asking->Send(wire::MSG_GET_OS_VERSION));
  const auto os = asking->Expect(wire::MSG_KIND_DATA, wire::MSG_OS_VERSION);
  ASSERT_TRUE(os);
  // The message is 148 bytes, and its first u32 repeats that size.
  ASSERT_EQ(os->Length(), 148);
  auto reader = wire::DataReader(*os);
  uint32_t size = 0;
  uint32_t numbers[4] = {};
  ASSERT_TRUE(reader.ReadU32(size) && reader.ReadU32(numbers[0]) && reader.ReadU32(numbers[1]) &&
              reader.ReadU32(numbers[2]) && reader.ReadU32(numbers[3]));
  EXPECT_EQ(size, 148u);
  EXPECT_EQ(numbers[3], 0x4Cu);  // Linux
  // No version server is configured: the console that asked is told so.
  ASSERT_TRUE(asking->Send(wire::MSG_CHECK_VERSION));
  EXPECT_EQ(asking->Expect(wire::MSG_KIND_ANSWER, wire::MSG_VERSION_NOT_CONFIGURED),
            wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_VERSION_NOT_CONFIGURED));
  // Both tasks ran queued, yet nothing reached the second console.
  EXPECT_TRUE(other->ReceivesNothing(200ms));
}

TEST_F(ConsoleProcess, TheClientFilterRefusesAnotherLoopbackAddress) {
  Start("127.0.0.1");
  ConsoleClient other;
  ASSERT_TRUE(other.Connect(velmora.Port(), "127.0.0.1", "127.0.0.2"));
  other.Send(wire::MSG_LOGIN, Text(velmora.Password()));
  EXPECT_TRUE(other.WaitClosed());
  // A console from the allowed address still logs in.
  EXPECT_TRUE(LoggedIn());
}

TEST_F(ConsoleProcess, EveryConnectedConsoleReceivesANotification) {
  Start();
  auto a = LoggedIn();
  auto b = LoggedIn();
  // One console asks, yet the state goes to every logged-in console as a notification, with the
  // value 0.
  ASSERT_TRUE(a->Send(wire::MSG_GET_STANDBY_LISTEN));
  for (auto* c : {a.get(), b.get()}) {
    EXPECT_EQ(c->Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_LISTEN_STATE),
              wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_STANDBY_LISTEN_STATE, wire::U32Data(0)));
  }
  // Stopping the service closes every session.
  EXPECT_EQ(velmora.Stop(), 0);
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_TRUE(b->WaitClosed());
}

}  // namespace
}  // namespace velmora::link
