// The server base serving loopback connections for a small server of the test's own: its
// handshake opens a session on code kOpen, holds code kLater back once, refuses code kRefuse,
// takes code kBegin as the start of the handshake (answering kPing) and ignores anything else;
// its sessions answer code kPing with kPing. The waiting pool, its deadline and frame cap,
// held-back messages, connections that have begun, logins being checked, the session cap, the
// log lines of a crowd and the lines held back for their minute, and the kernel's wait for
// connections that send nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "protocol/wire/framed_socket.h"
#include "service/server/tcp_server_base.h"
#include "testsupport/child_process.h"
#include "testsupport/free_port.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;

constexpr uint16_t kOpen = 1;
constexpr uint16_t kLater = 2;
constexpr uint16_t kRefuse = 3;
constexpr uint16_t kIgnored = 4;
constexpr uint16_t kPing = 5;
constexpr uint16_t kCheck = 6;  // opens a session that stays in its handshake until kCheckDone
constexpr uint16_t kCheckDone = 7;
constexpr uint16_t kBegin = 8;
constexpr uint16_t kHold = 9;  // held back for longer than any test runs
constexpr uint16_t kKind = 2;
constexpr auto kHeldBack = 300ms;

// How many kHold messages the handshakes have taken: a test waits for its hold to be taken before
// it goes on, so that the server holds the connections back in the order the test sent them.
std::atomic<int> holdsTaken{0};

class TestHandshake : public Handshake {
 public:
  Step Offer(const wire::ProtocolMessage& message, std::vector<wire::ProtocolMessage>& replies) override {
    switch (message.Code()) {
      case kOpen:
      case kCheck: return {Next::kOpen, {}, {}};
      case kLater:
        if (heldBack_) return {Next::kOpen, {}, {}};
        heldBack_ = true;
        return {Next::kLater, Clock::now() + kHeldBack, {}};
      case kHold:
        ++holdsTaken;
        return {Next::kLater, Clock::now() + 1h, {}};
      case kRefuse: return {Next::kRefuse, {}, "asked to be refused"};
      case kBegin:
        begun_ = true;
        replies.push_back(wire::ProtocolMessage(kKind, kPing));
        return {};
      default: return {};
    }
  }
  bool Begun() const override { return begun_; }

 private:
  bool heldBack_ = false;
  bool begun_ = false;
};

class TestSession : public ServerSession {
 public:
  TestSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket, std::string peer, bool checking,
              const std::atomic<bool>& stop, int stopEvent, std::function<void()> leftHandshake,
              std::function<void()> running)
      : ServerSession(id, std::move(peer)),
        socket_(std::move(socket)),
        checking_(checking),
        stop_(stop),
        stopEvent_(stopEvent),
        leftHandshake_(std::move(leftHandshake)),
        running_(std::move(running)) {}
  bool InHandshake() const override { return checking_.load(); }
  void Run() override {
    running_();
    std::vector<uint8_t> payload;
    while (!stop_ && !socket_->IsClosed()) {
      while (socket_->ReceiveFrame(payload)) {
        wire::ProtocolMessage m;
        m.Read(payload);
        if (m.Code() == kCheckDone) {
          checking_ = false;
          leftHandshake_();
        }
        if (m.Code() == kPing || m.Code() == kCheckDone)
          socket_->SendFrame(wire::ProtocolMessage(kKind, kPing).Serialise());
      }
      if (socket_->IsClosed()) return;
      pollfd fds[2] = {{socket_->Handle(), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
      ::poll(fds, 2, -1);
    }
  }

 private:
  std::unique_ptr<wire::FramedSocket> socket_;
  std::atomic<bool> checking_;
  const std::atomic<bool>& stop_;
  int stopEvent_;
  std::function<void()> leftHandshake_;
  std::function<void()> running_;
};

class TestServer : public TcpServerBase {
 public:
  TestServer(ServerLimits limits, uint16_t port, HeldLines* held = nullptr)
      : TcpServerBase(limits, "Test connections", "hello"), port_(port) {
    if (held) WriteHeldLinesOf(*held);
  }
  ~TestServer() override { StopServing(); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Listening() const { return listening_.load(); }
  // The kernel's number of the thread each session ran on, in order.
  std::vector<pid_t> SessionThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessionThreads_;
  }

 protected:
  int Run() override {
    listening_ = Listen(port_, "127.0.0.1");
    if (listening_) Serve();
    return 0;
  }
  std::unique_ptr<Handshake> NewHandshake(const std::string&) override { return std::make_unique<TestHandshake>(); }
  std::shared_ptr<ServerSession> NewSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket,
                                            const std::string& peer, wire::ProtocolMessage opening) override {
    auto session = std::make_shared<TestSession>(id, std::move(socket), peer, opening.Code() == kCheck, StopFlag(),
                                                 StopEvent(), [this] { WakeListener(); }, [this] {
                                                   std::lock_guard<std::mutex> lock(mutex_);
                                                   sessionThreads_.push_back(::gettid());
                                                 });
    return session;
  }
  void WriteLog(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }

 private:
  uint16_t port_;
  std::atomic<bool> listening_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<pid_t> sessionThreads_;
};

// Lines held back by a guard of the test's own: each falls due at the time the test gave it.
class TestHeldLines : public HeldLines {
 public:
  void Hold(Clock::time_point due, std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.emplace(due, std::move(line));
  }
  std::optional<Clock::time_point> NextDue() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty()) return std::nullopt;
    return held_.begin()->first;
  }
  std::vector<std::string> TakeDue(Clock::time_point now, bool all) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> due;
    while (!held_.empty() && (all || held_.begin()->first <= now)) {
      due.push_back(held_.begin()->second);
      held_.erase(held_.begin());
    }
    return due;
  }

 private:
  std::mutex mutex_;
  std::multimap<Clock::time_point, std::string> held_;
};

class ServerBase : public ::testing::Test {
 protected:
  void Start(size_t poolSize, std::chrono::milliseconds deadline = 10s, size_t maxFrame = 64, size_t maxSessions = 8,
             size_t delayedSize = 8, std::chrono::seconds silentWait = 0s, HeldLines* held = nullptr) {
    port_ = testing::FreeUdpAndTcpPort();
    ASSERT_NE(port_, 0);
    server_ = std::make_unique<TestServer>(
        ServerLimits{poolSize, deadline, maxFrame, maxSessions, delayedSize, silentWait}, port_, held);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(WaitFor([&] { return server_->Listening(); }, 5s));
  }
  // A connection from 127.0.0.<n>.
  std::unique_ptr<wire::FramedSocket> Connect(int n) {
    auto s = std::make_unique<wire::FramedSocket>();
    EXPECT_TRUE(s->ConnectFrom("127.0.0." + std::to_string(n), port_, "127.0.0.1"));
    return s;
  }
  static bool Send(wire::FramedSocket& s, uint16_t code, std::vector<uint8_t> data = {}) {
    return s.SendFrame(wire::ProtocolMessage(kKind, code, std::move(data)).Serialise());
  }
  // True when the server closed the connection within `timeout`.
  static bool ClosedWithin(wire::FramedSocket& s, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> payload;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!s.IsClosed() && std::chrono::steady_clock::now() < end) s.ReceiveFrame(payload, 50ms);
    return s.IsClosed();
  }
  // The handshake begins, and the server has taken it.
  static bool Begin(wire::FramedSocket& s) {
    std::vector<uint8_t> payload;
    return Send(s, kBegin) && s.ReceiveFrame(payload, 5s);
  }
  // A session answers a ping.
  static bool Answers(wire::FramedSocket& s) {
    std::vector<uint8_t> payload;
    return Send(s, kPing) && s.ReceiveFrame(payload, 5s);
  }
  bool Logged(const std::string& line) {
    return WaitFor(
        [&] {
          for (const auto& l : server_->Lines()) {
            if (l == line) return true;
          }
          return false;
        },
        5s);
  }

  uint16_t port_ = 0;
  std::unique_ptr<TestServer> server_;
};

TEST_F(ServerBase, AFullPoolDropsItsOldestWaiterForANewcomer) {
  Start(4);
  std::vector<std::unique_ptr<wire::FramedSocket>> waiting;
  // Accepted in the order they connect: the kernel queues them so.
  for (int n = 2; n <= 5; ++n) waiting.push_back(Connect(n));
  auto newcomer = Connect(6);
  EXPECT_TRUE(ClosedWithin(*waiting[0], 5s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.2 closed before the hello: 1 since the last report "
                     "(the last: the waiting pool was full)"));
  for (size_t i = 1; i < waiting.size(); ++i) EXPECT_FALSE(ClosedWithin(*waiting[i], 200ms)) << i;
  ASSERT_TRUE(Send(*newcomer, kOpen));
  EXPECT_TRUE(Answers(*newcomer));
}

TEST_F(ServerBase, TheAddressHoldingMostPlacesLosesBeforeAnOlderLoner) {
  Start(4);
  auto loner = Connect(2);
  std::vector<std::unique_ptr<wire::FramedSocket>> crowd;
  for (int i = 0; i < 3; ++i) crowd.push_back(Connect(3));
  auto newcomer = Connect(4);
  EXPECT_TRUE(ClosedWithin(*crowd[0], 5s));
  EXPECT_FALSE(ClosedWithin(*loner, 200ms));
  EXPECT_FALSE(crowd[1]->IsClosed());
  EXPECT_FALSE(ClosedWithin(*newcomer, 100ms));
}

// A crowd whose dropped connections come back at once loses its places before a connection of an
// address never dropped, however much older that one becomes: it is still there to send its
// hello after six returns of the crowd through a pool of two.
TEST_F(ServerBase, AConnectionOfAnAddressNeverDroppedOutlastsACrowdThatKeepsComingBack) {
  Start(2);
  auto first = Connect(2);
  auto second = Connect(3);
  auto third = Connect(2);  // 127.0.0.2 holds most places: its oldest goes
  ASSERT_TRUE(ClosedWithin(*first, 5s));
  auto real = Connect(5);  // 127.0.0.2 was dropped lately: its other connection goes
  ASSERT_TRUE(ClosedWithin(*third, 5s));
  std::unique_ptr<wire::FramedSocket> last = std::move(second);
  for (int i = 0; i < 6; ++i) {
    auto back = Connect(2 + i % 2);
    EXPECT_TRUE(ClosedWithin(*last, 5s)) << i;
    last = std::move(back);
  }
  EXPECT_FALSE(real->IsClosed());
  ASSERT_TRUE(Send(*real, kOpen));
  EXPECT_TRUE(Answers(*real));
}

// A connection that has begun its handshake is never dropped for a newcomer that has not: the
// idle ones go instead, and when only begun ones are left, an idle newcomer goes itself.
TEST_F(ServerBase, AConnectionThatHasBegunIsNeverDroppedForAnIdleNewcomer) {
  Start(2);
  auto begun = Connect(2);
  ASSERT_TRUE(Begin(*begun));
  auto idle = Connect(3);
  auto other = Connect(4);  // the pool is full: the idle one goes, not the older one that has begun
  EXPECT_TRUE(ClosedWithin(*idle, 5s));
  ASSERT_TRUE(Begin(*other));
  auto late = Connect(5);
  EXPECT_TRUE(ClosedWithin(*late, 5s));
  EXPECT_FALSE(ClosedWithin(*begun, 200ms));
  EXPECT_FALSE(other->IsClosed());
  ASSERT_TRUE(Send(*begun, kOpen));
  EXPECT_TRUE(Answers(*begun));
}

TEST_F(ServerBase, APeerThatClosesLeavesThePoolAtOnce) {
  Start(4);
  std::vector<std::unique_ptr<wire::FramedSocket>> waiting;
  for (int n = 2; n <= 5; ++n) waiting.push_back(Connect(n));
  // The peer ends its side only (end of stream); the server closes its side in answer.
  ASSERT_EQ(::shutdown(waiting[0]->Handle(), SHUT_WR), 0);
  EXPECT_TRUE(ClosedWithin(*waiting[0], 5s));
  // The newcomer takes the free place: nobody is dropped for it (it is accepted before its own
  // message is read, and answers once that is).
  auto newcomer = Connect(6);
  EXPECT_FALSE(ClosedWithin(*newcomer, 200ms));
  ASSERT_TRUE(Send(*newcomer, kOpen));
  EXPECT_TRUE(Answers(*newcomer));
  for (size_t i = 1; i < waiting.size(); ++i) EXPECT_FALSE(ClosedWithin(*waiting[i], 50ms)) << i;
  for (const auto& line : server_->Lines()) EXPECT_EQ(line.find("127.0.0.2"), std::string::npos) << line;
}

TEST_F(ServerBase, AWaiterIsClosedAtTheDeadline) {
  Start(4, 1s);
  auto idle = Connect(2);
  auto ignored = Connect(3);
  ASSERT_TRUE(Send(*ignored, kIgnored));  // read and ignored: the deadline still runs
  EXPECT_TRUE(ClosedWithin(*idle, 5s));
  EXPECT_TRUE(ClosedWithin(*ignored, 1s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.2 closed before the hello: 1 since the last report "
                     "(the last: no hello within 1 s)"));
}

// Before the handshake is done no frame larger than it needs is read: its header alone closes
// the connection. A frame of the largest size allowed is read.
TEST_F(ServerBase, NoFrameLargerThanTheHandshakeNeedsIsRead) {
  constexpr size_t kCap = 64;
  Start(4, 10s, kCap);
  auto big = Connect(2);
  const std::vector<uint8_t> header = {0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, kCap + 1};
  ASSERT_EQ(::send(big->Handle(), header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
  EXPECT_TRUE(ClosedWithin(*big, 5s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.2 closed before the hello: 1 since the last report "
                     "(the last: a frame that cannot be part of the hello)"));
  auto largest = Connect(3);
  ASSERT_TRUE(Send(*largest, kIgnored, std::vector<uint8_t>(kCap - wire::kMessageHeaderSize, 'x')));
  ASSERT_TRUE(Send(*largest, kOpen));
  EXPECT_TRUE(Answers(*largest));
}

// A message held back is offered again at its time; meanwhile nothing behind it is taken.
TEST_F(ServerBase, AHeldBackMessageIsOfferedAgainLater) {
  Start(4);
  auto s = Connect(2);
  ASSERT_TRUE(Send(*s, kLater));
  ASSERT_TRUE(Send(*s, kPing));
  std::vector<uint8_t> payload;
  EXPECT_FALSE(s->ReceiveFrame(payload, kHeldBack / 2));
  EXPECT_TRUE(s->ReceiveFrame(payload, 5s));  // the session opened, then answered the ping
  auto refused = Connect(3);
  ASSERT_TRUE(Send(*refused, kRefuse));
  EXPECT_TRUE(ClosedWithin(*refused, 5s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.3 closed before the hello: 1 since the last report "
                     "(the last: asked to be refused)"));
}

// Held-back handshakes wait outside the pool: connections that have not tried yet never lose
// their places to them, and held-back ones beyond a cap of their own go, the one that has waited
// least of the address holding most first (so that those waiting reach their time).
TEST_F(ServerBase, HeldBackHandshakesWaitOutsideThePoolUnderACapOfTheirOwn) {
  Start(2, 10s, 64, 8, 3);
  std::vector<std::unique_ptr<wire::FramedSocket>> held;
  // Sends the hold and waits until the server has taken it (and so held the connection back).
  const auto hold = [](wire::FramedSocket& s) {
    const int before = holdsTaken.load();
    return Send(s, kHold) && WaitFor([&] { return holdsTaken.load() > before; }, 5s);
  };
  for (int n : {2, 2, 3}) {
    held.push_back(Connect(n));
    ASSERT_TRUE(hold(*held.back()));
  }
  auto idle = Connect(4);
  auto other = Connect(5);  // the pool holds these two beside the three held back
  EXPECT_FALSE(ClosedWithin(*other, 300ms));
  for (const auto& s : held) EXPECT_FALSE(s->IsClosed());
  EXPECT_FALSE(idle->IsClosed());
  held.push_back(Connect(6));
  ASSERT_TRUE(hold(*held.back()));
  EXPECT_TRUE(ClosedWithin(*held[1], 5s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.2 closed before the hello: 1 since the last report "
                     "(the last: more than 3 hellos waited out their back-off)"));
  for (size_t i : {0, 2, 3}) EXPECT_FALSE(ClosedWithin(*held[i], 50ms)) << i;
  held.push_back(Connect(7));  // every address holds one place now: the newcomer goes itself
  ASSERT_TRUE(hold(*held.back()));
  EXPECT_TRUE(ClosedWithin(*held.back(), 5s));
  for (size_t i : {0, 2, 3}) EXPECT_FALSE(held[i]->IsClosed()) << i;
  EXPECT_FALSE(idle->IsClosed());
  EXPECT_FALSE(other->IsClosed());
}

// A held-back handshake whose time has come while the pool is full of checks waits for a place,
// neither dropped nor checked beside them, and is served once a check is done.
TEST_F(ServerBase, AHeldBackHandshakeWaitsForAPlaceInAFullPool) {
  Start(1);
  auto later = Connect(3);
  ASSERT_TRUE(Send(*later, kLater));
  ASSERT_TRUE(Send(*later, kPing));
  auto checking = Connect(2);
  ASSERT_TRUE(Send(*checking, kCheck));
  ASSERT_TRUE(WaitFor([&] { return server_->SessionCount() == 1; }, 5s));
  std::vector<uint8_t> payload;
  EXPECT_FALSE(later->ReceiveFrame(payload, kHeldBack * 3));
  EXPECT_FALSE(later->IsClosed());
  ASSERT_TRUE(Send(*checking, kCheckDone));
  EXPECT_TRUE(checking->ReceiveFrame(payload, 5s));
  EXPECT_TRUE(later->ReceiveFrame(payload, 5s));
}

// Sessions still in their handshake fill the pool and are never dropped: a newcomer waits in the
// kernel's queue until one of them is done, and is then served.
TEST_F(ServerBase, CheckedHandshakesAreNeverDroppedAndHoldNewcomersBack) {
  Start(2);
  auto a = Connect(2);
  auto b = Connect(3);
  ASSERT_TRUE(Send(*a, kCheck));
  ASSERT_TRUE(Send(*b, kCheck));
  ASSERT_TRUE(WaitFor([&] { return server_->SessionCount() == 2; }, 5s));
  auto newcomer = Connect(4);
  ASSERT_TRUE(Send(*newcomer, kOpen));
  ASSERT_TRUE(Send(*newcomer, kPing));
  std::vector<uint8_t> payload;
  EXPECT_FALSE(newcomer->ReceiveFrame(payload, 300ms));
  EXPECT_FALSE(a->IsClosed());
  EXPECT_FALSE(b->IsClosed());
  ASSERT_TRUE(Send(*a, kCheckDone));
  EXPECT_TRUE(a->ReceiveFrame(payload, 5s));
  EXPECT_TRUE(newcomer->ReceiveFrame(payload, 5s));
  EXPECT_FALSE(ClosedWithin(*b, 100ms));
}

// Refusals from a crowd of addresses: a few are named, the rest are counted in one line.
TEST_F(ServerBase, RefusalsFromManyAddressesCostAFewLines) {
  constexpr int kAddresses = 100;
  Start(4);
  for (int n = 1; n <= kAddresses; ++n) {
    wire::FramedSocket s;
    ASSERT_TRUE(s.ConnectFrom("127.0.1." + std::to_string(n), port_, "127.0.0.1"));
    ASSERT_TRUE(Send(s, kRefuse));
    ASSERT_TRUE(ClosedWithin(s, 5s)) << n;
  }
  std::vector<std::string> lines = server_->Lines();
  ASSERT_EQ(lines.size(), kNamedAddressesPerPeriod + 1);
  for (size_t i = 0; i < kNamedAddressesPerPeriod; ++i) {
    EXPECT_EQ(lines[i], "Test connections from 127.0.1." + std::to_string(i + 1) +
                            " closed before the hello: 1 since the last report (the last: asked to be refused)");
  }
  EXPECT_EQ(lines.back(), "Test connections from 1 other address closed before the hello: 1 since the last report "
                          "(the last: asked to be refused)");
  // The rest are held for their minute; the stop writes them, so the lines count every refusal.
  server_->StopServing();
  lines = server_->Lines();
  ASSERT_EQ(lines.size(), kNamedAddressesPerPeriod + 2);
  EXPECT_EQ(lines.back(), "Test connections from 96 other addresses closed before the hello: 96 since the last "
                          "report (the last: asked to be refused)");
}

// A guard's held lines are written by the listener when each falls due, with no connection to
// wake it, and those still held when the server stops are written at the stop.
TEST_F(ServerBase, HeldLinesAreWrittenWhenTheyFallDueAndAtTheStop) {
  TestHeldLines held;
  const auto start = std::chrono::steady_clock::now();
  held.Hold(start + 300ms, "due soon");
  held.Hold(start + 1h, "due in an hour");
  Start(4, 10s, 64, 8, 8, 0s, &held);
  EXPECT_TRUE(Logged("due soon"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(server_->Lines(), std::vector<std::string>{"due soon"});
  server_->StopServing();
  EXPECT_EQ(server_->Lines(), (std::vector<std::string>{"due soon", "due in an hour"}));
}

// With a wait for silent connections, one that sends nothing reaches the pool only after the
// wait, while one whose hello follows its connect a moment later is accepted with its hello: it
// opens its session, and nobody is dropped for it. Without the wait, a full pool drops the
// oldest for it the moment it is accepted, before its hello has come.
TEST_F(ServerBase, ASilentConnectionWaitsInTheKernelWhileOneWithItsHelloIsTakenAtOnce) {
  for (const auto silentWait : {0s, 1s}) {
    Start(1, 10s, 64, 8, 8, silentWait);
    auto silent = Connect(2);
    const auto connected = std::chrono::steady_clock::now();
    auto real = Connect(3);
    std::this_thread::sleep_for(50ms);  // its hello leaves a moment after its connect
    ASSERT_TRUE(Send(*real, kOpen));
    EXPECT_TRUE(Answers(*real)) << silentWait.count();
    EXPECT_EQ(ClosedWithin(*silent, 200ms), silentWait == 0s) << silentWait.count();
    if (silentWait == 0s) continue;
    EXPECT_LT(std::chrono::steady_clock::now() - connected, silentWait);
    // After the wait the silent one is accepted: the pool has its place, so it stays.
    auto other = Connect(4);  // silent too: after its wait, the full pool drops the oldest for it
    EXPECT_TRUE(ClosedWithin(*silent, 5s));
    EXPECT_FALSE(ClosedWithin(*other, 100ms));
    server_->StopServing();
  }
}

TEST_F(ServerBase, ConnectionsBeyondTheSessionCapAreRefusedAndLogged) {
  Start(4, 10s, 64, 1);
  auto first = Connect(2);
  ASSERT_TRUE(Send(*first, kOpen));
  ASSERT_TRUE(Answers(*first));
  auto second = Connect(3);
  EXPECT_TRUE(ClosedWithin(*second, 5s));
  EXPECT_TRUE(Logged("Test connections from 127.0.0.3 closed before the hello: 1 since the last report "
                     "(the last: 1 sessions are open already)"));
  first->Close();
  ASSERT_TRUE(WaitFor([&] { return server_->SessionCount() == 0; }, 5s));
  auto third = Connect(4);
  ASSERT_TRUE(Send(*third, kOpen));
  EXPECT_TRUE(Answers(*third));
}

TEST_F(ServerBase, StoppingClosesWaitersAndSessions) {
  Start(4);
  auto waiter = Connect(2);
  auto session = Connect(3);
  ASSERT_TRUE(Send(*session, kOpen));
  ASSERT_TRUE(Answers(*session));
  server_->StopServing();
  EXPECT_EQ(server_->SessionCount(), 0);
  EXPECT_TRUE(ClosedWithin(*waiter, 5s));
  EXPECT_TRUE(ClosedWithin(*session, 5s));
  wire::FramedSocket late;
  EXPECT_FALSE(late.Connect(port_, "127.0.0.1", 1s));
}

// A session's thread stays for the next session instead of ending; sessions at the same time
// still have a thread each, and only one thread is kept. Stopping ends the kept thread.
TEST_F(ServerBase, AnEndedSessionsThreadServesTheNextOne) {
  const auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
  };
  const auto before = threads();
  Start(4);
  const auto open = [&](int n) {
    auto s = Connect(n);
    EXPECT_TRUE(Send(*s, kOpen));
    EXPECT_TRUE(Answers(*s));
    return s;
  };
  const auto closeAll = [&](std::vector<std::unique_ptr<wire::FramedSocket>>& sockets) {
    for (auto& s : sockets) s->Close();
    sockets.clear();
    ASSERT_TRUE(WaitFor([&] { return server_->SessionCount() == 0; }, 5s));
  };
  std::vector<std::unique_ptr<wire::FramedSocket>> open1;
  open1.push_back(open(2));
  closeAll(open1);
  std::vector<std::unique_ptr<wire::FramedSocket>> open2;
  open2.push_back(open(3));
  open2.push_back(open(4));
  closeAll(open2);
  std::vector<std::unique_ptr<wire::FramedSocket>> open3;
  open3.push_back(open(5));
  const std::vector<pid_t> ran = server_->SessionThreads();
  ASSERT_EQ(ran.size(), 4u);
  EXPECT_EQ(ran[1], ran[0]);  // the second session ran on the first one's thread
  EXPECT_NE(ran[2], ran[1]);  // two at once, two threads
  EXPECT_TRUE(ran[3] == ran[1] || ran[3] == ran[2]);
  // The listener and the fifth's thread, nothing else of the server's; then the listener and the
  // kept thread.
  const auto threadsCome = [&](long count) { return WaitFor([&] { return threads() == count; }, 5s); };
  EXPECT_TRUE(threadsCome(before + 2)) << threads();
  closeAll(open3);
  EXPECT_TRUE(threadsCome(before + 2)) << threads();
  server_->StopServing();
  EXPECT_EQ(threads(), before);
}

}  // namespace
}  // namespace velmora::server
