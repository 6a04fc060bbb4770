// An active and a standby engine in one process, each with its link thread, joined over
// loopback: the key proof and hello, a fail-over by the DNS account and the fail-back, with the
// threads of both sides running at once; the active's link thread against a standby played by
// the test, for how the link ends and how the thread stops; and raw clients in the active's
// place: heartbeats only for named sessions, an old session closing after a new one took its
// server, connections that never prove the key, and a wrong-key loop.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/netif/fake_netif.h"
#include "platform/persist/le_writer.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/monitor/pair/standby_link_codes.h"
#include "protocol/wire/message_codes.h"
#include "service/monitor/pair/ha_link_worker.h"
#include "testsupport/child_process.h"
#include "testsupport/ipv4.h"

namespace velmora::pair {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;

// A message of the standby link.
wire::ProtocolMessage LinkMessage(uint16_t code, std::vector<uint8_t> data = {}) {
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data));
}

const LinkKey kKey(32, 0x42);
// The hello of an active that names itself by its host name carries the whole field.
constexpr size_t kHostNameField = 128;

// One side: an engine, its standby server and its link thread.
struct Side {
  PairFixture f;
  StandbyServer server{f.pair};
  engine::WorkerPool<HaCommand> pool;
  explicit Side(LinkKey key, PairContext context = {})
      : f(std::move(context)),
        pool([this, key] {
          return std::make_unique<HaLinkWorker>(f.pair, server, pool.Queue(),
                                                [key](std::string&) { return std::optional<LinkKey>(key); });
        }) {
    f.pair.SetLinkQueue(&pool.Queue());
    pool.Start(1);
    pool.Queue().Push(HaCommand{HA_CMD_ATTACH, 0, {}});
  }
  ~Side() {
    pool.Stop();
    server.Stop();
  }
  void Push(uint32_t command) { pool.Queue().Push(HaCommand{command, 0, {}}); }
  // Watches the server "web" (taken over by the account "home") and listens on `port`.
  bool Listen(uint16_t port) {
    ha::StandbyFields s;
    s.port = port;
    s.listenAddress = testing::Ipv4("127.0.0.1");
    ha::MonitoredServer web;
    web.name = ha::MakeField<128>("web");
    web.dnsAccount = ha::MakeField<128>("home");
    s.servers = {web};
    f.pair.Standby().SetFields(s);
    f.settings.SetHaMode(HA_MODE_STANDBY);
    Push(HA_CMD_START_LISTEN);
    return WaitFor([&] { return server.IsRunning(); }, 5s);
  }
  // Connects as the active node "web" to the standby on `port`; its production interface is
  // the one with the hardware address `mac`.
  void Connect(uint16_t port, const std::string& mac = "") {
    ha::ActiveFields a;
    a.standbyAddress = testing::Ipv4("127.0.0.1");
    a.standbyPort = port;
    a.computerId = ha::MakeField<128>("web");
    a.interfaceMac = ha::MakeField<64>(mac);
    f.pair.Active().SetFields(a);
    f.settings.SetHaMode(HA_MODE_ACTIVE);
    Push(HA_CMD_CONNECT);
  }
  bool AccountOn() { return f.engine.AccountUpdated(engine::kAllAccounts); }
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

uint16_t FreePort() {
  wire::FramedSocket probe;
  if (!probe.Listen(0, "127.0.0.1", 1)) return 0;
  return probe.LocalPort();
}

TEST(HaLinkTest, HelloFailoverByAccountAndFailbackBetweenTwoEngines) {
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  Side standby(kKey);
  ASSERT_TRUE(standby.f.engine.AddListItem(records::ListType::kDdns,
                                           engine::Bytes(engine::Account(5, 1, "home", {}, false))));
  ASSERT_TRUE(standby.Listen(port));

  Side active(kKey);
  ASSERT_TRUE(active.f.engine.AddListItem(records::ListType::kDdns,
                                          engine::Bytes(engine::Account(5, 1, "home", {}, true))));
  active.Connect(port);
  ASSERT_TRUE(WaitFor([&] { return standby.f.pair.Standby().GetServerSession("web") != 0; }, 5s))
      << standby.f.LogText();
  active.Push(HA_CMD_HEARTBEAT);  // a connected active: nothing to do
  standby.Push(HA_CMD_HEARTBEAT);  // to every session; the active ignores it

  standby.f.pair.RequestFailoverByName("web");
  ASSERT_TRUE(WaitFor([&] { return standby.f.settings.GetHaMode() == HA_MODE_TAKEN_OVER; }, 5s))
      << standby.f.LogText() << active.f.LogText();
  EXPECT_TRUE(standby.AccountOn());
  EXPECT_TRUE(WaitFor([&] { return active.f.settings.GetHaMode() == HA_MODE_OFFLINE; }, 5s));
  EXPECT_FALSE(active.AccountOn());

  active.Push(HA_CMD_FAILBACK);
  ASSERT_TRUE(WaitFor([&] { return active.f.settings.GetHaMode() == HA_MODE_ACTIVE; }, 5s))
      << standby.f.LogText() << active.f.LogText();
  EXPECT_TRUE(active.AccountOn());
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(standby.AccountOn());
}

// The standby's port is held by another socket when the server starts: the failure is logged
// once however often the server tries again meanwhile, the server listens within seconds of the
// port coming free (logged once too), and an active links to it.
TEST(HaLinkTest, AStandbyPortHeldAtTheStartIsListenedOnOnceItComesFree) {
  const uint16_t port = FreePort();
  auto squatter = std::make_unique<wire::FramedSocket>();
  ASSERT_TRUE(squatter->Listen(port, "127.0.0.1", 1));
  Side standby(kKey);
  EXPECT_FALSE(standby.Listen(port));  // five seconds of tries
  const std::string portText = std::to_string(port);
  const std::string failed = "ERROR: TCP/IP High Availability Standby Server can't start! Port=" + portText;
  const std::string started = "TCP/IP High Availability Standby Server started successfuly! Port=" + portText;
  EXPECT_EQ(Count(standby.f.LogText(), failed), 1u) << standby.f.LogText();

  squatter.reset();
  ASSERT_TRUE(WaitFor([&] { return standby.server.IsRunning(); }, 10s)) << standby.f.LogText();
  Side active(kKey);
  active.Connect(port);
  EXPECT_TRUE(WaitFor([&] { return standby.f.pair.Standby().GetServerSession("web") != 0; }, 10s))
      << standby.f.LogText() << active.f.LogText();
  EXPECT_EQ(Count(standby.f.LogText(), failed), 1u);
  EXPECT_EQ(Count(standby.f.LogText(), started), 1u);
}

TEST(HaLinkTest, ActiveWithAnotherKeyIsNotConnected) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  Side active(LinkKey(32, 0x43));
  active.Connect(port);
  ASSERT_TRUE(WaitFor([&] { return active.f.LogText().find("does not hold this pair's key") != std::string::npos; },
                      8s));
  EXPECT_EQ(standby.f.pair.Standby().GetServerSession("web"), 0u);
  EXPECT_EQ(standby.f.LogText().find("web:"), std::string::npos);
}

// A raw client in the active's place, taking the steps of the key proof and the hello one by one.
class RawActive {
 public:
  explicit RawActive(uint16_t port) { connected_ = socket_.Connect(port, "127.0.0.1", 2s); }
  bool Connected() const { return connected_; }

  bool Send(uint16_t code, std::vector<uint8_t> data = {}) {
    return socket_.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)).Serialise());
  }
  std::optional<wire::ProtocolMessage> Next(std::chrono::milliseconds timeout = 2s) {
    std::vector<uint8_t> payload;
    wire::ProtocolMessage m;
    if (!socket_.ReceiveFrame(payload, timeout) || !m.Read(payload)) return std::nullopt;
    return m;
  }
  // The challenge and the proof, with `key`; true when the standby's own proof was right.
  bool Prove(const LinkKey& key) {
    const std::vector<uint8_t> mine(kChallengeSize, 7);
    if (!Send(HA_AUTH_CHALLENGE, mine)) return false;
    const auto answer = Next();
    if (!answer || answer->Code() != HA_AUTH_ANSWER || answer->Data().size() != kChallengeSize + kLinkProofSize) {
      return false;
    }
    const auto theirs = answer->Data().first(kChallengeSize);
    const bool standbyOk = CheckLinkProof(key, LinkRole::kStandby, mine, theirs, answer->Data().subspan(kChallengeSize));
    return Send(HA_AUTH_PROOF, LinkProof(key, LinkRole::kActive, theirs, mine)) && standbyOk;
  }
  // The proof, the hello as "web" (in a host-name field of 128 bytes when `field`) and its answer.
  bool Greet(const LinkKey& key, bool field = false) {
    std::vector<uint8_t> hello{'w', 'e', 'b', 0};
    if (field) hello.resize(kHostNameField, 'x');  // what follows the zero is ignored
    if (!Prove(key) || !Send(HA_HELLO, hello)) return false;
    const auto init = Next();
    return init && init->Code() == HA_INIT && init->Data().size() == 12;
  }
  bool Closed() {
    std::vector<uint8_t> payload;
    socket_.ReceiveFrame(payload, 2s);
    return socket_.IsClosed();
  }
  wire::FramedSocket& Socket() { return socket_; }

 private:
  wire::FramedSocket socket_;
  bool connected_ = false;
};

// The heartbeat reaches a session once it has proven the key and been named by its hello, never
// a connection before that (so it can never come before the proof's answer), and changes nothing
// on the standby.
TEST(HaLinkTest, HeartbeatsReachOnlyGreetedActives) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  RawActive silent(port);
  RawActive proven(port);
  ASSERT_TRUE(proven.Prove(kKey));
  RawActive greeted(port);
  ASSERT_TRUE(greeted.Greet(kKey, true));

  standby.Push(HA_CMD_HEARTBEAT);
  const auto beat = greeted.Next();
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->Code(), HA_HEARTBEAT);
  EXPECT_FALSE(proven.Next(300ms));
  EXPECT_FALSE(silent.Next(100ms));
  // The silent connection's first message is still the answer to its challenge.
  ASSERT_TRUE(silent.Prove(kKey));
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(standby.f.pair.Standby().Pending());
}

// A standby whose account "home" is off until a take-over, on a clock the test moves.
struct ClockedStandby {
  int64_t now = 1'000'000;
  Side side{kKey, PairContext{nullptr, {}, [this] { return now; }}};

  bool Listen(uint16_t port) {
    return side.f.engine.AddListItem(records::ListType::kDdns,
                                     engine::Bytes(engine::Account(5, 1, "home", {}, false))) &&
           side.Listen(port);
  }
  // As long passes as an unanswered release request waits: a take-over that was due now runs.
  void PassARequestsWait() {
    now += 3000;
    side.f.pair.OnPendingFailoverTimer();
  }
};

// An active that reconnects while its old connection is still open: the old session's close,
// when it finally comes, changes nothing; the close of the current session still fails over.
TEST(HaLinkTest, AnOldSessionClosingAfterANewOneTookItsServerChangesNothing) {
  const uint16_t port = FreePort();
  ClockedStandby clocked;
  Side& standby = clocked.side;
  ASSERT_TRUE(clocked.Listen(port));
  auto& standbyData = standby.f.pair.Standby();

  auto old = std::make_unique<RawActive>(port);
  ASSERT_TRUE(old->Greet(kKey));
  ASSERT_TRUE(old->Send(HA_READY));
  ASSERT_TRUE(WaitFor([&] { return standbyData.GetServerSession("web") != 0; }, 5s));
  const uint32_t oldSession = standbyData.GetServerSession("web");

  RawActive fresh(port);
  ASSERT_TRUE(fresh.Greet(kKey));
  ASSERT_TRUE(fresh.Send(HA_READY));
  ASSERT_TRUE(WaitFor([&] { return standbyData.GetServerSession("web") != oldSession; }, 5s));
  const uint32_t current = standbyData.GetServerSession("web");
  EXPECT_NE(current, 0u);

  old.reset();  // the old connection ends at last
  // A session is counted off once its close has been handled: nothing is left to happen.
  ASSERT_TRUE(WaitFor([&] { return standby.server.SessionCount() == 1; }, 5s));
  EXPECT_EQ(standbyData.GetServerSession("web"), current);
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(standbyData.Pending());
  EXPECT_EQ(standby.f.LogText().find("web: Successfuly disconnected!"), std::string::npos) << standby.f.LogText();
  clocked.PassARequestsWait();
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);

  fresh.Socket().Close();  // the current one ends: the active is lost
  ASSERT_TRUE(WaitFor([&] { return standby.f.settings.GetHaMode() == HA_MODE_TAKEN_OVER; }, 5s))
      << standby.f.LogText();
  EXPECT_EQ(standbyData.GetServerSession("web"), 0u);
}

// An active that says goodbye before it closes the link is not taken over: once its session's
// close is handled the standby stands by, with nothing pending, also as long after as an
// unanswered release request waits.
TEST(HaLinkTest, AGoodbyeBeforeTheCloseIsNoFailover) {
  const uint16_t port = FreePort();
  ClockedStandby clocked;
  Side& standby = clocked.side;
  ASSERT_TRUE(clocked.Listen(port));
  auto active = std::make_unique<RawActive>(port);
  ASSERT_TRUE(active->Greet(kKey));
  ASSERT_TRUE(active->Send(HA_READY));
  ASSERT_TRUE(WaitFor([&] { return standby.f.pair.Standby().GetServerSession("web") != 0; }, 5s));
  ASSERT_TRUE(active->Send(HA_GOODBYE));
  active.reset();
  ASSERT_TRUE(WaitFor([&] { return standby.server.SessionCount() == 0; }, 5s));
  EXPECT_EQ(Count(standby.f.LogText(), "web: Successfuly disconnected!"), 2u) << standby.f.LogText();
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(standby.f.pair.Standby().Pending());
  clocked.PassARequestsWait();
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(standby.AccountOn());
  EXPECT_EQ(standby.f.LogText().find("Failover successfuly executed"), std::string::npos);
}

// An active that neither answers the release request nor closes is taken over once the request
// is 3 s old, and its link is ended: an active whose link still looked up learns so that its
// standby took over.
TEST(HaLinkTest, AnUnansweredRequestIsTakenOverAndTheActivesLinkEnded) {
  const uint16_t port = FreePort();
  ClockedStandby clocked;
  Side& standby = clocked.side;
  ASSERT_TRUE(clocked.Listen(port));
  standby.f.pair.StandbyServerRunning(true);
  RawActive active(port);
  ASSERT_TRUE(active.Greet(kKey));
  ASSERT_TRUE(active.Send(HA_READY));
  ASSERT_TRUE(WaitFor([&] { return standby.f.pair.Standby().GetServerSession("web") != 0; }, 5s));
  standby.f.pair.RequestFailoverByName("web");
  const auto request = active.Next();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Code(), HA_FAILOVER_REQUEST);
  clocked.now += 2999;
  standby.f.pair.OnPendingFailoverTimer();
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_STANDBY);
  clocked.now += 1;
  standby.f.pair.OnPendingFailoverTimer();
  EXPECT_EQ(standby.f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  EXPECT_TRUE(active.Closed());
}

// Connections that never prove the key, and ones that send what is not a proof, cannot keep the
// right-key active out; the standby logs them as counts.
TEST(HaLinkTest, IdleAndJunkConnectionsDoNotKeepTheActiveOut) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  std::vector<std::unique_ptr<RawActive>> crowd;
  for (size_t i = 0; i < kProofPoolSize; ++i) crowd.push_back(std::make_unique<RawActive>(port));
  for (size_t i = 0; i < kProofPoolSize; ++i) {
    crowd.push_back(std::make_unique<RawActive>(port));
    ASSERT_TRUE(crowd.back()->Send(HA_HELLO, std::vector<uint8_t>{'w', 'e', 'b', 0}));
  }
  Side active(kKey);
  active.Connect(port);
  ASSERT_TRUE(WaitFor([&] { return standby.f.pair.Standby().GetServerSession("web") != 0; }, 5s))
      << standby.f.LogText();
  for (size_t i = kProofPoolSize; i < crowd.size(); ++i) EXPECT_TRUE(crowd[i]->Closed()) << i;
  EXPECT_EQ(Count(standby.f.LogText(), "Standby link connections from 127.0.0.1 closed before the key proof: "), 1u)
      << standby.f.LogText();
}

// A wrong-key loop from one address: each refusal makes the next challenge from the address
// wait longer, and the refusals are one log line, however many tries.
TEST(HaLinkTest, AWrongKeyLoopIsHeldBackAndLoggedOnce) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  const LinkKey wrong(32, 0x43);
  int answered = 0;
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < end) {
    RawActive guess(port);
    if (guess.Prove(wrong)) ADD_FAILURE() << "a wrong key was taken";
    answered += guess.Closed() ? 1 : 0;
  }
  // Without the delay a loop answers hundreds of tries a second; with it, a handful in two.
  EXPECT_GT(answered, 0);
  EXPECT_LT(answered, 10);
  EXPECT_EQ(Count(standby.f.LogText(), "wrong standby link key proof(s) from 127.0.0.1"), 1u) << standby.f.LogText();
}

const uint32_t kProduction = testing::Ipv4("10.0.0.100");
const uint32_t kMask = testing::Ipv4("255.255.255.0");

// The standby's side of one link at a time, played by the test over loopback: it proves the key,
// answers the hello with HA_INIT for the extra production address and takes HA_READY; then the
// test decides how the link ends.
class ScriptedStandby {
 public:
  bool Listen() { return listener_.Listen(0, "127.0.0.1", 4); }
  uint16_t Port() const { return listener_.LocalPort(); }

  // Waits for the active's next connection; true once it said it is ready.
  bool Greet(std::chrono::milliseconds timeout) {
    pollfd fd{listener_.Handle(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
    peer_.Attach(listener_.Accept(nullptr));
    const auto challenge = Next(HA_AUTH_CHALLENGE);
    if (!challenge || challenge->Data().size() != kChallengeSize) return false;
    const std::vector<uint8_t> theirs(challenge->Data().begin(), challenge->Data().end());
    const std::vector<uint8_t> mine(kChallengeSize, 0x3C);
    std::vector<uint8_t> answer = mine;
    const auto proof = LinkProof(kKey, LinkRole::kStandby, theirs, mine);
    answer.insert(answer.end(), proof.begin(), proof.end());
    if (!peer_.SendFrame(LinkMessage(HA_AUTH_ANSWER, answer).Serialise())) return false;
    const auto proven = Next(HA_AUTH_PROOF);
    if (!proven || !CheckLinkProof(kKey, LinkRole::kActive, mine, theirs, proven->Data())) return false;
    if (!Next(HA_HELLO)) return false;
    persist::LeWriter init;
    init.WriteU32(ha::FAILOVER_ADD_IP);
    init.WriteU32(kProduction);
    init.WriteU32(kMask);
    return peer_.SendFrame(LinkMessage(HA_INIT, init.Take()).Serialise()) &&
           Next(HA_READY).has_value();
  }

  // Bytes that are no frame.
  void SendBrokenFrame() { ::send(peer_.Handle(), "this is no frame", 16, MSG_NOSIGNAL); }
  // An orderly close.
  void Close() { peer_.Close(); }
  wire::FramedSocket& Listener() { return listener_; }
  // A reset, as a peer that lost the connection's state answers.
  void Reset() {
    const linger abort{1, 0};
    ::setsockopt(peer_.Handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer_.Handle());
    peer_.Attach(-1);
  }

 private:
  std::optional<wire::ProtocolMessage> Next(uint16_t code) {
    std::vector<uint8_t> payload;
    wire::ProtocolMessage message;
    if (!peer_.ReceiveFrame(payload, 5s) || !message.Read(payload) || message.Code() != code) return std::nullopt;
    return message;
  }

  wire::FramedSocket listener_;
  wire::FramedSocket peer_;
};

// An active whose production interface (index 2) is a fake one, linked to a scripted standby.
struct LinkedActive {
  netif::FakeNetif interfaces;
  ScriptedStandby standby;
  Side active{kKey, PairContext{&interfaces}};

  LinkedActive() { interfaces.AddInterface(Eth0({2, 0, 0, 0, 0, 0x0a})); }
  bool Link() {
    if (!standby.Listen()) return false;
    active.Connect(standby.Port(), "02000000000A");
    return standby.Greet(5s) && WaitFor([&] { return Holds(); }, 5s);
  }
  bool Holds() {
    std::vector<netif::Address> rows;
    interfaces.ListAddresses(rows);
    return std::any_of(rows.begin(), rows.end(), [](const netif::Address& a) { return a.address == kProduction; });
  }
  int32_t ReleaseAction() { return active.f.pair.Active().ReleaseAction(); }
};

// The disconnect queued as the service stops runs before the link thread ends, also when the
// pool is told to stop right after it is queued, and releases the production address.
TEST(HaLinkTest, DisconnectQueuedAtStopRunsBeforeTheLinkThreadEnds) {
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    LinkedActive p;
    ASSERT_TRUE(p.Link()) << p.active.f.LogText();
    p.active.Push(HA_CMD_DISCONNECT);
    p.active.pool.Stop();
    EXPECT_FALSE(p.Holds());
    EXPECT_EQ(p.interfaces.Changes().back(), "del 2 10.0.0.100/24");
  }
}

// However the link ends by itself (a broken frame; a reset, as from a standby that vanished; an
// orderly close, as from a standby that stops), the production address and the connect request
// stay, and the active makes the link again by itself after a pause, without a heartbeat or a
// console's command. Made again, the link holds the one address it added.
TEST(HaLinkTest, ALinkThatEndsByItselfKeepsTheAddressAndIsMadeAgainByItself) {
  struct Case {
    const char* what;
    void (ScriptedStandby::*end)();
    const char* logged;
  };
  const Case cases[] = {
      {"broken frame", &ScriptedStandby::SendBrokenFrame,
       "High availability link closed: the standby sent a broken frame"},
      {"reset", &ScriptedStandby::Reset, "High availability link lost: Connection reset by peer"},
      {"orderly close", &ScriptedStandby::Close, "High availability link closed by the standby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedActive p;
    ASSERT_TRUE(p.Link()) << p.active.f.LogText();
    (p.standby.*c.end)();
    ASSERT_TRUE(WaitFor([&] { return p.active.f.LogText().find(c.logged) != std::string::npos; }, 5s))
        << p.active.f.LogText();
    EXPECT_TRUE(p.Holds());
    EXPECT_EQ(p.ReleaseAction(), ha::FAILOVER_ADD_IP);

    ASSERT_TRUE(p.standby.Greet(5s)) << p.active.f.LogText();
    EXPECT_TRUE(WaitFor([&] { return p.active.f.LogText().find("Successfuly connected!") != std::string::npos; }, 5s));
    EXPECT_TRUE(p.Holds());
    const auto changes = p.interfaces.Changes();
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "add 2 10.0.0.100/24"), 1);
  }
}

// The active listens on its production interface while it holds the address there, on a thread
// of its own that also keeps the time of a check. While the link is up, the standby's hardware
// address announcing the production address is a conflict: the address stays and is announced
// again. Once the link is down the same announcement is checked: nobody answers the probes, and
// the check ends as a conflict; an answer to the probes makes the active give the address up and
// go offline.
TEST(HaLinkTest, AClaimOfTheProductionAddressIsDefendedWhileLinkedAndCheckedOnceTheLinkIsDown) {
  netif::HeardArp claim;
  claim.operation = netif::kArpRequest;
  claim.senderHardware = {2, 0, 0, 0, 0, 0x0b};
  claim.sender = claim.target = kProduction;
  netif::HeardArp answer = claim;
  answer.operation = netif::kArpReply;
  answer.targetHardware = {2, 0, 0, 0, 0, 0x0a};
  answer.target = 0;
  LinkedActive p;
  ASSERT_TRUE(p.Link()) << p.active.f.LogText();
  ASSERT_TRUE(WaitFor([&] { return p.interfaces.Watching(2) == 1; }, 5s));
  const auto announced = [&] {
    const auto changes = p.interfaces.Changes();
    return std::count(changes.begin(), changes.end(), "announce 2 10.0.0.100");
  };
  const auto conflicts = [&] { return Count(p.active.f.LogText(), "Address conflict: "); };
  const auto before = announced();
  p.interfaces.HearArp(2, claim);
  ASSERT_TRUE(WaitFor([&] { return announced() == before + 1 && conflicts() == 1; }, 5s)) << p.active.f.LogText();
  EXPECT_TRUE(p.Holds());

  p.standby.Reset();  // the standby lost the link
  ASSERT_TRUE(WaitFor([&] { return p.active.f.LogText().find("link lost") != std::string::npos; }, 5s));
  const auto probes = [&] {
    const auto changes = p.interfaces.Changes();
    return std::count(changes.begin(), changes.end(), "probe 2 10.0.0.100");
  };
  ASSERT_TRUE(WaitFor([&] { return probes() == 3; }, 5s)) << "the link's end is checked";
  // Nobody answers: the claim (heard within that check or starting one of its own) ends as a
  // conflict, and the address is announced again.
  p.interfaces.HearArp(2, claim);
  ASSERT_TRUE(WaitFor([&] { return announced() == before + 2; }, 5s)) << p.active.f.LogText();
  EXPECT_TRUE(p.Holds());
  EXPECT_EQ(p.active.f.settings.GetHaMode(), HA_MODE_ACTIVE);

  p.interfaces.HearArp(2, claim);
  p.interfaces.HearArp(2, answer);
  ASSERT_TRUE(WaitFor([&] { return !p.Holds(); }, 5s)) << p.active.f.LogText();
  EXPECT_TRUE(WaitFor([&] { return p.active.f.settings.GetHaMode() == HA_MODE_OFFLINE; }, 5s));
  EXPECT_TRUE(WaitFor([&] { return p.interfaces.Watching(2) == 0; }, 5s)) << "nothing held, nothing to listen to";
}

// A standby that stays away: the active keeps trying by itself, and the log says why once, not at
// every try.
TEST(HaLinkTest, TriesThatFailTheSameWayAreLoggedOnce) {
  LinkedActive p;
  ASSERT_TRUE(p.Link()) << p.active.f.LogText();
  wire::FramedSocket& listener = p.standby.Listener();
  p.standby.Close();
  // Each try is accepted and ended from this side at once: the standby never answers the key
  // challenge. The active closes its end once it has given the try up (and logged it).
  int tries = 0;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (tries < 2 && std::chrono::steady_clock::now() < end) {
    pollfd fd{listener.Handle(), POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    const int accepted = listener.Accept(nullptr);
    ASSERT_GE(accepted, 0);
    ::shutdown(accepted, SHUT_WR);
    char drained[64];
    pollfd given{accepted, POLLIN, 0};
    while (::poll(&given, 1, 5000) > 0 && ::recv(accepted, drained, sizeof drained, 0) > 0) {
    }
    ::close(accepted);
    ++tries;
  }
  ASSERT_EQ(tries, 2) << p.active.f.LogText();
  EXPECT_EQ(Count(p.active.f.LogText(), "High availability link closed: the standby did not answer the key challenge"),
            1u)
      << p.active.f.LogText();
  EXPECT_TRUE(p.Holds());
}

}  // namespace
}  // namespace velmora::pair
