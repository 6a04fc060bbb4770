// The console server in process, over loopback TCP: sessions, answers to one session and
// notifications to all, broken frames, the client filter, the session cap and stopping, the
// pool of connections that have not logged in yet, and a burst of changes written together.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/engine/records/list_codec.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/link/console/console_server.h"
#include "protocol/wire/console_login.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/settings/console_password_file.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/text_count.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleClient;
using testing::WaitFor;
using Bytes = std::vector<uint8_t>;

constexpr size_t kMiB = 1024 * 1024;

class ConsoleServerTest : public ::testing::Test {
 protected:
  // Points the settings at a free port, with the given client filter, and gives the service the
  // installation's console password, as at its first start.
  void Configure(const std::string& ipFilter = {}) {
    port = testing::FreeTcpPort();
    registry::Key key;
    ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key).ok());
    ASSERT_TRUE(key.SetString("ServerPort", std::to_string(port)).ok());
    if (!ipFilter.empty()) {
      ASSERT_TRUE(key.SetString("IPFilter", ipFilter).ok());
    }
    f.settings.Load();
    f.settings.SeedConsolePassword();
    std::string why;
    password = engine::LoadConsolePasswordFile(why).value_or("");
    ASSERT_FALSE(password.empty()) << why;
  }

  std::string LogText() { return f.log.ReadAll().value_or(""); }

  // Starts the server and waits until it listens.
  void StartListening(ConsoleServer& server) {
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(WaitFor([&] { return LogText().find("started succeesfuly") != std::string::npos; }, 5s))
        << LogText();
  }

  // A server with the echo handler below, listening with the given client filter.
  ConsoleServer& StartEcho(const std::string& ipFilter = {});
  // The service's own console server over the fixture's engine, listening.
  void StartService() {
    Configure();
    service = std::make_unique<ConsoleServer>(f.engine, f.pair);
    StartListening(*service);
  }

  std::unique_ptr<ConsoleClient> Connected(const std::string& from = {}) {
    auto client = std::make_unique<ConsoleClient>();
    EXPECT_TRUE(client->Connect(port, "127.0.0.1", from));
    return client;
  }
  // Connected to the echo server and logged in (a session is opened by a login only).
  std::unique_ptr<ConsoleClient> EchoSession(const std::string& from = {}) {
    auto client = Connected(from);
    EXPECT_TRUE(client->Send(wire::MSG_LOGIN));
    EXPECT_TRUE(client->Send(1));
    EXPECT_TRUE(client->Receive());
    return client;
  }

  pair::PairFixture f;
  uint16_t port = 0;
  std::string password;
  std::unique_ptr<ConsoleServer> echo;  // stops before the engine goes
  std::unique_ptr<ConsoleServer> service;  // the same
};

// A handler that logs every session in (its login opened it) and answers code 1 with code 1, and
// code 5 with as many numbered messages of 300 bytes as its u32 asks for.
ConsoleMessageHandler EchoHandler() {
  return [](ConsoleConnection& c, const wire::ProtocolMessage& m) {
    c.SetLoggedIn(true);
    if (m.Code() == 1) c.Reply(wire::ProtocolMessage(wire::MSG_KIND_DATA, 1));
    if (m.Code() == 5) {
      const uint32_t count = wire::ReadU32Data(m).value_or(0);
      for (uint32_t i = 0; i < count; ++i) {
        Bytes data = wire::U32Data(i);
        data.resize(300);
        c.Reply(wire::ProtocolMessage(wire::MSG_KIND_DATA, 2, data));
      }
    }
  };
}

ConsoleServer& ConsoleServerTest::StartEcho(const std::string& ipFilter) {
  Configure(ipFilter);
  echo = std::make_unique<ConsoleServer>(f.engine, f.pair, EchoHandler());
  StartListening(*echo);
  return *echo;
}

TEST_F(ConsoleServerTest, AnswersGoToTheAskingSessionAndNotificationsToEveryone) {
  Configure();
  ConsoleServer server(f.engine, f.pair);
  StartListening(server);
  EXPECT_FALSE(server.HasClients());

  auto a = Connected();
  ASSERT_TRUE(a->Login(password));
  auto b = Connected();
  ASSERT_TRUE(b->Login(password));
  auto anonymous = Connected();  // connected, not logged in
  ASSERT_TRUE(anonymous->Send(wire::MSG_GET_VERSION));
  // Sessions are numbered in order of arrival of their logins; a connection that has not logged
  // in waits in the pool and is no session.
  EXPECT_TRUE(server.HasClients());
  EXPECT_TRUE(server.HasSession(1));
  EXPECT_TRUE(server.HasSession(2));
  EXPECT_TRUE(anonymous->ReceivesNothing(200ms));
  EXPECT_FALSE(server.HasSession(3));
  EXPECT_FALSE(server.HasSession(0));

  ASSERT_TRUE(a->Send(wire::MSG_GET_VERSION));
  EXPECT_TRUE(a->Expect(wire::MSG_KIND_DATA, wire::MSG_VERSION));
  EXPECT_TRUE(b->ReceivesNothing(200ms));

  server.SendToAll(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_LINK_STATE, wire::U32Data(0));
  for (auto* client : {a.get(), b.get()}) {
    const auto state = client->Receive();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_LINK_STATE, wire::U32Data(0)));
  }
  EXPECT_TRUE(anonymous->ReceivesNothing(200ms));
  anonymous->Close();
  auto c = Connected();
  ASSERT_TRUE(c->Login(password));
  EXPECT_TRUE(server.HasSession(3));
  EXPECT_FALSE(server.HasSession(4));
  c->Close();

  // The outlet the engine's workers use.
  EXPECT_TRUE(server.SendTo(2, wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, wire::U32Data(9)));
  EXPECT_FALSE(server.SendTo(4, wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, wire::U32Data(9)));
  EXPECT_EQ(b->Receive(), wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, wire::U32Data(9)));
  EXPECT_TRUE(a->ReceivesNothing(200ms));

  a->Close();
  ASSERT_TRUE(WaitFor([&] { return !server.HasSession(1); }, 5s));
  EXPECT_TRUE(server.HasClients());
  b->Close();
  ASSERT_TRUE(WaitFor([&] { return !server.HasClients(); }, 5s));
  server.SendToAll(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, wire::U32Data(1));  // nobody to send to
  server.Stop();
}

TEST_F(ConsoleServerTest, AQueuedMessageWakesTheSession) {
  ConsoleServer& server = StartEcho();
  auto client = EchoSession();
  // The session sleeps without a timer; only the queued message can wake it.
  for (uint32_t i = 0; i < 5; ++i) {
    server.SendToAll(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(i));
    EXPECT_EQ(client->Receive(1s), wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(i)));
  }
}

TEST_F(ConsoleServerTest, ALongAnswerArrivesWholeAndInOrder) {
  StartEcho();
  auto client = EchoSession();
  ASSERT_TRUE(client->Send(5, wire::U32Data(20000)));
  for (uint32_t i = 0; i < 20000; ++i) {
    // The whole answer is made before its first message leaves, which takes a while on a busy
    // machine under the sanitizers.
    const auto m = client->Receive(i == 0 ? 30s : 5s);
    ASSERT_TRUE(m) << "message " << i;
    ASSERT_EQ(wire::ReadU32Data(*m), i);
  }
  EXPECT_TRUE(client->ReceivesNothing(100ms));
}

TEST_F(ConsoleServerTest, AConsoleThatSendsWithoutReadingIsNotReadFromWithoutLimit) {
  StartEcho();
  wire::FramedSocket flooder;
  ASSERT_TRUE(flooder.Connect(port, "127.0.0.1"));
  ASSERT_TRUE(flooder.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN).Serialise()));
  // Each request asks for a hundred answers and the console never reads them. The session stops
  // taking requests once its output is backed up, so the console's own sends stall soon.
  Bytes data = wire::U32Data(100);
  data.resize(64 * 1024);
  const Bytes request = wire::ProtocolMessage(wire::MSG_KIND_DATA, 5, data).Serialise();
  int sent = 0;
  while (sent < 3000 && flooder.SendFrame(request, 300ms)) ++sent;
  EXPECT_LT(sent, 3000);
  // The server still serves others.
  EchoSession();
}

struct BrokenCase {
  const char* name;
  Bytes wire;
};

class ConsoleServerBroken : public ConsoleServerTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ConsoleServerBroken, EndsTheSession) {
  ConsoleServer& server = StartEcho();
  wire::FramedSocket raw;
  ASSERT_TRUE(raw.Connect(port, "127.0.0.1"));
  ASSERT_TRUE(raw.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN).Serialise()));
  ASSERT_TRUE(raw.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, 1).Serialise()));
  std::vector<uint8_t> payload;
  ASSERT_TRUE(raw.ReceiveFrame(payload, 5s));
  ASSERT_TRUE(server.HasClients());

  ASSERT_EQ(::send(raw.Handle(), GetParam().wire.data(), GetParam().wire.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(GetParam().wire.size()));
  EXPECT_FALSE(raw.ReceiveFrame(payload, 5s));
  EXPECT_TRUE(raw.IsClosed());
  EXPECT_TRUE(WaitFor([&] { return !server.HasClients(); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(
    Wire, ConsoleServerBroken,
    ::testing::Values(
        BrokenCase{"WrongMagic", {0xF4, 0x0E, 0x9D, 0x0B, 0, 0, 0, 10, 0, 1, 0, 2, 0, 1, 0, 0, 0, 0}},
        BrokenCase{"LengthZero", {0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 0}},
        BrokenCase{"OverTheCap", {0xF4, 0x0E, 0x9D, 0x0A, 0x01, 0, 0, 1}},
        BrokenCase{"InnerLengthDisagrees",
                   {0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 11, 0, 1, 0, 2, 0, 1, 0, 0, 0, 4, 9}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConsoleServerTest, TheClientFilterClosesOtherAddressesAtOnce) {
  StartEcho("127.0.0.1");
  auto refused = Connected("127.0.0.2");
  ASSERT_TRUE(refused->Send(wire::MSG_LOGIN));
  EXPECT_TRUE(refused->WaitClosed());
  EchoSession("127.0.0.1");
  EXPECT_EQ(LogText().find("closed before"), std::string::npos);  // filtered clients are not logged
}

TEST_F(ConsoleServerTest, AWildcardOctetAcceptsAnyValue) {
  StartEcho("127.0.0.*");
  EchoSession("127.0.0.2");
}

TEST_F(ConsoleServerTest, SessionsBeyondTheCapAreRefusedAndLogged) {
  ConsoleServer& server = StartEcho();
  std::vector<std::unique_ptr<ConsoleClient>> clients;
  for (int i = 0; i < kMaxConsoleSessions; ++i) {
    clients.push_back(EchoSession());
    ASSERT_TRUE(server.HasSession(static_cast<uint32_t>(i + 1))) << "session " << i;
  }
  auto extra = Connected();
  extra->Send(wire::MSG_LOGIN);
  EXPECT_TRUE(extra->WaitClosed());
  EXPECT_NE(LogText().find("Console connections from 127.0.0.1 closed before the login: 1 since the last report "
                           "(the last: 64 sessions are open already)"),
            std::string::npos)
      << LogText();

  clients.front()->Close();
  ASSERT_TRUE(WaitFor([&] { return !server.HasSession(1); }, 5s));
  EchoSession();
}

TEST_F(ConsoleServerTest, StoppingEndsEveryConnectedSession) {
  ConsoleServer& server = StartEcho();
  auto a = EchoSession();
  auto b = EchoSession();
  auto waiting = Connected();  // in the pool, not logged in: what it sent before its login is ignored
  ASSERT_TRUE(waiting->Send(wire::MSG_GET_VERSION));
  auto silent = Connected();  // not the server's yet: the kernel keeps it until it sends
  const auto start = std::chrono::steady_clock::now();
  server.RequestStop();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(server.HasClients());
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_TRUE(b->WaitClosed());
  EXPECT_TRUE(waiting->WaitClosed());
  // The silent one learns that nothing listens when it sends.
  EXPECT_TRUE(silent->Send(wire::MSG_LOGIN, {'p'}) && silent->WaitClosed());
  ConsoleClient late;  // nothing listens any more
  EXPECT_FALSE(late.Connect(port));
}

// The port is held by another socket when the server starts: the failure is logged once however
// often the server tries again, and a console logs in within seconds of the port coming free.
TEST_F(ConsoleServerTest, APortInUseIsLoggedOnceAndListenedOnOnceItComesFree) {
  Configure();
  auto squatter = std::make_unique<wire::FramedSocket>();
  ASSERT_TRUE(squatter->Listen(port, "127.0.0.1", 1));
  ConsoleServer server(f.engine, f.pair);
  ASSERT_TRUE(server.Start());
  const std::string failed = "ERROR: TCP/IP Server couldn't start! Port=" + std::to_string(port);
  const std::string started = "TCP/IP Server started succeesfuly! Port=" + std::to_string(port);
  ASSERT_TRUE(WaitFor([&] { return LogText().find(failed) != std::string::npos; }, 5s)) << LogText();
  std::this_thread::sleep_for(2s);  // several tries
  squatter.reset();
  ASSERT_TRUE(WaitFor([&] { return LogText().find(started) != std::string::npos; }, 10s)) << LogText();
  ConsoleClient console;
  ASSERT_TRUE(console.Connect(port));
  EXPECT_TRUE(console.Login(password));
  EXPECT_EQ(testing::CountOf(LogText(), failed), 1u) << LogText();
  EXPECT_EQ(testing::CountOf(LogText(), started), 1u) << LogText();
  server.Stop();
}

// A refused login answers at once and closes; the next login from the same address is held back
// for its turn, while another address is not.
TEST_F(ConsoleServerTest, ARefusedLoginHoldsBackOnlyTheNextLoginOfItsAddress) {
  Configure();
  f.settings.SetConsolePassword("pw");
  ConsoleServer server(f.engine, f.pair);
  StartListening(server);
  auto guess = Connected("127.0.0.2");
  EXPECT_FALSE(guess->Login("guess"));
  EXPECT_TRUE(guess->WaitClosed());

  auto next = Connected("127.0.0.2");
  ASSERT_TRUE(next->Send(wire::MSG_LOGIN, Bytes{'p', 'w'}));
  EXPECT_TRUE(next->ReceivesNothing(server::kFirstRetryDelay / 2));
  auto other = Connected("127.0.0.3");
  EXPECT_TRUE(other->Login("pw"));
  EXPECT_EQ(next->Receive(), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
  EXPECT_NE(LogText().find("1 failed console login(s) from 127.0.0.2 since the last report"), std::string::npos);
}

// Before a login no frame larger than the longest login is read: its header alone closes the
// connection. A login with the longest password passes, and after it frames of any allowed
// size do.
TEST_F(ConsoleServerTest, BeforeALoginNoFrameLargerThanALoginIsRead) {
  Configure();
  const std::string longest(wire::kMaxConsolePasswordSize, 'p');
  f.settings.SetConsolePassword(longest);
  ConsoleServer server(f.engine, f.pair);
  StartListening(server);
  wire::FramedSocket big;
  ASSERT_TRUE(big.Connect(port, "127.0.0.1"));
  const uint32_t tooLong = wire::kMaxLoginPayload + 1;
  const Bytes header = {0xF4, 0x0E, 0x9D, 0x0A, static_cast<uint8_t>(tooLong >> 24), static_cast<uint8_t>(tooLong >> 16),
                        static_cast<uint8_t>(tooLong >> 8), static_cast<uint8_t>(tooLong)};
  ASSERT_EQ(::send(big.Handle(), header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
  std::vector<uint8_t> payload;
  EXPECT_FALSE(big.ReceiveFrame(payload, 5s));
  EXPECT_TRUE(big.IsClosed());
  EXPECT_TRUE(WaitFor([&] { return LogText().find("(the last: a frame that cannot be part of the login)") != std::string::npos; },
                      5s))
      << LogText();

  auto c = Connected();
  ASSERT_TRUE(c->Login(longest));
  constexpr uint16_t kUnknownCode = 200;  // read and ignored
  ASSERT_TRUE(c->Send(kUnknownCode, Bytes(kMiB, 'n')));
  ASSERT_TRUE(c->Send(wire::MSG_GET_VERSION));
  EXPECT_TRUE(c->Expect(wire::MSG_KIND_DATA, wire::MSG_VERSION));
}

// One answer larger than the unread cap reaches a console that reads, with notifications queued
// behind the part of it not yet sent; nothing closes the session.
TEST_F(ConsoleServerTest, AnAnswerLargerThanTheCapReachesAConsoleThatReads) {
  Configure();
  const Bytes large(kSessionOutputCap + 4 * kMiB, 'L');
  echo =
      std::make_unique<ConsoleServer>(f.engine, f.pair, [&large](ConsoleConnection& c, const wire::ProtocolMessage& m) {
        c.SetLoggedIn(true);
        if (m.Code() == 6) c.Reply(wire::ProtocolMessage(wire::MSG_KIND_DATA, 6, large));
      });
  StartListening(*echo);
  auto client = Connected();
  ASSERT_TRUE(client->Send(wire::MSG_LOGIN));
  ASSERT_TRUE(WaitFor([&] { return echo->HasClients(); }, 5s));
  ASSERT_TRUE(client->Send(6));
  // The socket takes a part of the answer and then waits for the console: the notifications
  // queue behind the rest of it.
  std::this_thread::sleep_for(200ms);
  for (uint32_t i = 0; i < 50; ++i) echo->SendToAll(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(i));
  int notifications = 0;
  bool answered = false;
  while (notifications < 50 || !answered) {
    const auto m = client->Receive(10s);
    ASSERT_TRUE(m) << notifications << " notifications, answered " << answered;
    if (m->Code() == 6) {
      EXPECT_EQ(m->Data().size(), large.size());
      answered = true;
    } else {
      ++notifications;
    }
  }
  EXPECT_FALSE(client->IsClosed());
  EXPECT_EQ(LogText().find("did not read"), std::string::npos) << LogText();
}

// A handler that fails leaves the request unanswered, says why in the log, and the session goes
// on.
TEST_F(ConsoleServerTest, ARequestThatFailsIsLoggedAndTheSessionGoesOn) {
  Configure();
  echo = std::make_unique<ConsoleServer>(f.engine, f.pair, [](ConsoleConnection& c, const wire::ProtocolMessage& m) {
    c.SetLoggedIn(true);
    if (m.Code() == 6) throw std::runtime_error("no room for the answer");
    if (m.Code() == 1) c.Reply(wire::ProtocolMessage(wire::MSG_KIND_DATA, 1));
  });
  StartListening(*echo);
  auto client = EchoSession();
  ASSERT_TRUE(client->Send(6));
  ASSERT_TRUE(client->Send(1));
  EXPECT_EQ(client->Receive(), wire::ProtocolMessage(wire::MSG_KIND_DATA, 1));
  EXPECT_NE(LogText().find("Console request 6 from 127.0.0.1 could not be carried out: no room for the answer"),
            std::string::npos)
      << LogText();
}

// Counts the atomic writes of one file of a folder: each ends in a rename onto the file.
class FileWrites {
 public:
  FileWrites(const std::string& folder, std::string name)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~FileWrites() { ::close(fd_); }
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;

  size_t Count() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && name_ == event->name) ++count_;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  int fd_;
  std::string name_;
  size_t count_ = 0;
};

wire::ProtocolMessage IcmpRequest(uint16_t code, const std::string& target, uint32_t id = records::kNoId) {
  auto fields = engine::Icmp(target, 5, /*paused=*/true);
  fields.check.id = id;
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, code, engine::Bytes(fields));
}

uint32_t AnsweredId(const wire::ProtocolMessage& answer) {
  persist::LeReader reader(answer.Data());
  return engine::ParseRecord<engine::IcmpCheck>(reader, records::ListType::kIcmp).check.id;
}

std::vector<std::string> TargetsInFile(const std::string& path) {
  std::vector<std::string> targets;
  const auto bytes = persist::ReadFile(path);
  if (!bytes) return {"(no file)"};
  for (const auto& check : engine::DecodeList<engine::IcmpCheck>(*bytes, records::ListType::kIcmp))
    targets.push_back(check->CopyTarget().value_or("?"));
  return targets;
}

// A burst of changes from one console, with other requests among them: the changes of the
// requests that arrived together are written once, far fewer writes than changes; every answer
// leaves in the order of the requests, each change's once it is on disk, and the file holds
// exactly what was answered.
TEST_F(ConsoleServerTest, ABurstOfChangesIsWrittenTogetherAndAnsweredInOrder) {
  StartService();
  auto client = Connected();
  ASSERT_TRUE(client->Login(password));
  FileWrites writes(f.settings.GetDataFolder(), "icmp.mon");

  constexpr uint32_t kAdds = 600;
  std::vector<wire::ProtocolMessage> requests;
  std::vector<uint16_t> answerCodes;
  std::vector<std::string> expected;
  for (uint32_t id = 1; id <= kAdds; ++id) {
    requests.push_back(IcmpRequest(wire::MSG_ICMP_ADD, "host-" + std::to_string(id)));
    answerCodes.push_back(wire::MSG_ICMP_ADD);
    expected.push_back("host-" + std::to_string(id));
    if (id % 100 == 0) {
      requests.push_back(IcmpRequest(wire::MSG_ICMP_MODIFY, "changed-" + std::to_string(id), id - 1));
      expected[id - 2] = "changed-" + std::to_string(id);
      requests.emplace_back(wire::MSG_KIND_DATA, wire::MSG_ICMP_DELETE, wire::U32Data(id - 2));
      expected[id - 3] = "";
      requests.emplace_back(wire::MSG_KIND_DATA, wire::MSG_GET_VERSION);
      answerCodes.insert(answerCodes.end(), {wire::MSG_ICMP_MODIFY, wire::MSG_ICMP_DELETE, wire::MSG_VERSION});
    }
  }
  const auto answers = client->SendAll(requests, requests.size());
  ASSERT_EQ(answers.size(), requests.size());
  uint32_t nextId = 1;
  for (size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(answers[i].Code(), answerCodes[i]) << i;
    if (answers[i].Code() == wire::MSG_ICMP_ADD) {
      EXPECT_EQ(AnsweredId(answers[i]), nextId++);
    }
  }
  std::erase(expected, "");
  EXPECT_EQ(TargetsInFile(f.settings.GetDataFolder() + "icmp.mon"), expected);
  EXPECT_GE(writes.Count(), 1u);
  EXPECT_LT(writes.Count(), kAdds / 4) << "writes";
}

// One write carrying several changes of a burst fails (the list file's name is taken by a
// folder): each of those changes is answered as not saved, in its place, and all are taken back;
// the answers to the other requests leave in their order, a list fetched after them shows the
// list as its file holds it; once the file can be written, the next add gets the id the failed
// ones never took.
TEST_F(ConsoleServerTest, AWriteThatFailsAnswersEachOfItsChangesAsNotSaved) {
  StartService();
  auto client = Connected();
  ASSERT_TRUE(client->Login(password));
  ASSERT_TRUE(client->Send(IcmpRequest(wire::MSG_ICMP_ADD, "kept")));
  ASSERT_TRUE(client->Expect(wire::MSG_KIND_DATA, wire::MSG_ICMP_ADD));
  const std::string file = f.settings.GetDataFolder() + "icmp.mon";
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);

  const std::vector<wire::ProtocolMessage> burst = {
      IcmpRequest(wire::MSG_ICMP_ADD, "refused-1"), IcmpRequest(wire::MSG_ICMP_ADD, "refused-2"),
      IcmpRequest(wire::MSG_ICMP_MODIFY, "refused-change", 1),
      wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_VERSION),
      wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_ICMP_LIST)};
  const auto answers = client->SendAll(burst, 5);
  ASSERT_EQ(answers.size(), 5u);
  const uint16_t refused[] = {wire::MSG_ICMP_ADD, wire::MSG_ICMP_ADD, wire::MSG_ICMP_MODIFY};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(answers[i].Kind(), wire::MSG_KIND_ANSWER) << i;
    const auto failure = wire::ReadChangeNotSaved(answers[i]);
    ASSERT_TRUE(failure) << i;
    EXPECT_EQ(failure->request, refused[i]);
    EXPECT_NE(failure->reason.find("icmp.mon"), std::string::npos) << failure->reason;
  }
  EXPECT_EQ(answers[3].Code(), wire::MSG_VERSION);
  EXPECT_EQ(answers[4].Code(), wire::MSG_ICMP_ADD);  // the one listed item
  persist::LeReader reader(answers[4].Data());
  EXPECT_EQ(engine::ParseRecord<engine::IcmpCheck>(reader, records::ListType::kIcmp).Target().CopyText(), "kept");
  EXPECT_TRUE(client->ReceivesNothing(300ms));
  EXPECT_NE(LogText().find("3 console changes to icmp.mon were not made: "), std::string::npos) << LogText();

  ASSERT_EQ(::rmdir(file.c_str()), 0);
  ASSERT_TRUE(client->Send(IcmpRequest(wire::MSG_ICMP_ADD, "added")));
  const auto added = client->Expect(wire::MSG_KIND_DATA, wire::MSG_ICMP_ADD);
  ASSERT_TRUE(added);
  EXPECT_EQ(AnsweredId(*added), 2u);
  EXPECT_EQ(TargetsInFile(file), (std::vector<std::string>{"kept", "added"}));
}

}  // namespace
}  // namespace velmora::link
