// FramedSocket over socket pairs and loopback TCP: whole frames both ways, frames in pieces,
// broken frames, the peer going away, and deadlines.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "protocol/wire/framed_socket.h"
#include "protocol/wire/link_liveness.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::wire {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// A FramedSocket on one end of a socket pair; the test writes raw bytes on the other end.
struct Pair {
  FramedSocket socket;
  int peer = -1;
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      socket.Attach(fds[0]);
      peer = fds[1];
    }
  }
  ~Pair() {
    if (peer >= 0) ::close(peer);
  }
  void Write(const Bytes& bytes) const {
    ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Bytes ReadAll(size_t count) const {
    Bytes out(count);
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::read(peer, out.data() + got, count - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
  }
};

Bytes Payload(uint16_t code, size_t dataSize) {
  Bytes data(dataSize);
  for (size_t i = 0; i < dataSize; ++i) data[i] = static_cast<uint8_t>(i * 7);
  return ProtocolMessage(2, code, data).Serialise();
}

// The connection a client just made, taken from a listening socket within a second.
int AcceptWithin(FramedSocket& listener, sockaddr_in* peer) {
  pollfd p{listener.Handle(), POLLIN, 0};
  if (::poll(&p, 1, 1000) != 1) return -1;
  return listener.Accept(peer);
}

TEST(FramedSocket, ANewSocketIsClosedAndClosingTwiceDoesNothing) {
  FramedSocket s;
  EXPECT_TRUE(s.IsClosed());
  s.Close();
  EXPECT_TRUE(s.IsClosed());
  Bytes payload;
  EXPECT_FALSE(s.ReceiveFrame(payload));
  EXPECT_FALSE(s.SendFrame(Payload(1, 0)));
}

TEST(FramedSocket, CreateTakesADottedAddressAsItIs) {
  FramedSocket s;
  ASSERT_TRUE(s.Create(42555, "127.0.0.1"));
  EXPECT_FALSE(s.IsClosed());
  EXPECT_EQ(s.Endpoint().sin_family, AF_INET);
  EXPECT_EQ(ntohs(s.Endpoint().sin_port), 42555);
  EXPECT_EQ(ntohl(s.Endpoint().sin_addr.s_addr), 0x7F000001u);
  ASSERT_TRUE(s.Create(1, ""));
  EXPECT_EQ(s.Endpoint().sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST(FramedSocket, SendsOneFrameAroundThePayload) {
  Pair p;
  const Bytes payload = Payload(25, 4);
  ASSERT_TRUE(p.socket.SendFrame(payload));
  const Bytes wire = p.ReadAll(8 + payload.size());
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 8), (Bytes{0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 14}));
  EXPECT_EQ(Bytes(wire.begin() + 8, wire.end()), payload);
}

TEST(FramedSocket, RefusesEmptyAndOversizedPayloadsAndStaysOpen) {
  Pair p;
  EXPECT_FALSE(p.socket.SendFrame(Bytes{}));
  EXPECT_FALSE(p.socket.SendFrame(Bytes(kMaxFramePayload + 1)));
  EXPECT_FALSE(p.socket.IsClosed());
  EXPECT_EQ(p.socket.PendingOutput(), 0u);
}

TEST(FramedSocket, NothingPendingReturnsFalseAndStaysOpen) {
  Pair p;
  Bytes payload;
  EXPECT_FALSE(p.socket.ReceiveFrame(payload));
  EXPECT_FALSE(p.socket.IsClosed());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.socket.ReceiveFrame(payload, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_FALSE(p.socket.IsClosed());
}

TEST(FramedSocket, AFrameInPiecesWaitsForTheRest) {
  Pair p;
  const Bytes frame = EncodeFrame(Payload(5, 100));
  Bytes payload;
  for (size_t at = 0; at + 1 < frame.size(); at += 13) {
    p.Write(Bytes(frame.begin() + static_cast<long>(at),
                  frame.begin() + static_cast<long>(std::min(at + 13, frame.size() - 1))));
    EXPECT_FALSE(p.socket.ReceiveFrame(payload));
    ASSERT_FALSE(p.socket.IsClosed());
  }
  p.Write(Bytes{frame.back()});
  ASSERT_TRUE(p.socket.ReceiveFrame(payload));
  EXPECT_EQ(payload, Payload(5, 100));
}

TEST(FramedSocket, SeveralFramesInOneReadComeOutOneByOne) {
  Pair p;
  Bytes wire = EncodeFrame(Payload(1, 3));
  AppendFrame(Payload(2, 0), wire);
  p.Write(wire);
  Bytes payload;
  ASSERT_TRUE(p.socket.ReceiveFrame(payload));
  EXPECT_EQ(payload, Payload(1, 3));
  ::close(p.peer);
  p.peer = -1;
  // The second frame is already here; the peer's close is seen only after it.
  ASSERT_TRUE(p.socket.ReceiveFrame(payload));
  EXPECT_EQ(payload, Payload(2, 0));
  EXPECT_FALSE(p.socket.ReceiveFrame(payload));
  EXPECT_TRUE(p.socket.IsClosed());
}

struct BrokenCase {
  const char* name;
  Bytes wire;
};

class FramedSocketBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FramedSocketBroken, ClosesTheConnection) {
  Pair p;
  p.Write(GetParam().wire);
  Bytes payload;
  EXPECT_FALSE(p.socket.ReceiveFrame(payload, 1s));
  EXPECT_TRUE(p.socket.IsClosed());
  EXPECT_EQ(p.socket.LastEnding(), FramedSocket::Ending::kBrokenFrame);
  // The peer sees the connection end.
  char c;
  EXPECT_EQ(::read(p.peer, &c, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Wire, FramedSocketBroken,
    ::testing::Values(BrokenCase{"WrongMagic", {0xF4, 0x0E, 0x9D, 0x0B, 0, 0, 0, 10}},
                      BrokenCase{"LengthZero", {0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 0}},
                      BrokenCase{"NegativeLength", {0xF4, 0x0E, 0x9D, 0x0A, 0xFF, 0xFF, 0xFF, 0xF6}},
                      BrokenCase{"OverTheCap", {0xF4, 0x0E, 0x9D, 0x0A, 0x01, 0x00, 0x00, 0x01}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FramedSocket, ThePeerClosingInTheMiddleOfAFrameClosesTheSocket) {
  Pair p;
  const Bytes frame = EncodeFrame(Payload(5, 20));
  p.Write(Bytes(frame.begin(), frame.begin() + 15));
  Bytes payload;
  EXPECT_FALSE(p.socket.ReceiveFrame(payload));
  EXPECT_FALSE(p.socket.IsClosed());
  ::close(p.peer);
  p.peer = -1;
  EXPECT_FALSE(p.socket.ReceiveFrame(payload, 1s));
  EXPECT_TRUE(p.socket.IsClosed());
  EXPECT_EQ(p.socket.LastEnding(), FramedSocket::Ending::kPeerClosed);
}

TEST(FramedSocket, ASendThatCannotFinishByItsDeadlineClosesTheSocket) {
  Pair p;  // the peer never reads
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.socket.SendFrame(Bytes(kMaxFramePayload, 0x11), 200ms));
  EXPECT_TRUE(p.socket.IsClosed());
  EXPECT_EQ(p.socket.LastEnding(), FramedSocket::Ending::kFailed);
  EXPECT_EQ(p.socket.LastError(), ETIMEDOUT);
  // The peer never reads: without its deadline the send would not end at all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(FramedSocket, QueuedFramesLeaveInOrderAsThePeerReads) {
  Pair p;
  std::vector<Bytes> payloads;
  for (uint16_t i = 0; i < 40; ++i) {
    payloads.push_back(Payload(i, 64 * 1024));
    ASSERT_TRUE(p.socket.QueueFrame(payloads.back()));
  }
  ASSERT_TRUE(p.socket.Flush());
  EXPECT_GT(p.socket.PendingOutput(), 0u);  // more than the socket buffer takes at once
  FramedSocket reader;
  reader.Attach(::dup(p.peer));
  // Generous limits: a loaded machine under a sanitizer took 15 s to move these 2.5 MiB.
  std::thread drain([&] {
    Bytes payload;
    for (const Bytes& expected : payloads) {
      ASSERT_TRUE(reader.ReceiveFrame(payload, 60s));
      ASSERT_EQ(payload, expected);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (p.socket.PendingOutput() > 0 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(p.socket.Flush());
    std::this_thread::sleep_for(1ms);
  }
  drain.join();
  EXPECT_EQ(p.socket.PendingOutput(), 0u);
}

TEST(FramedSocket, LoopbackListenConnectAcceptAndExchange) {
  FramedSocket listener;
  ASSERT_TRUE(listener.Listen(0, "127.0.0.1", 8));
  const uint16_t port = listener.LocalPort();
  ASSERT_NE(port, 0);

  FramedSocket client;
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  sockaddr_in peer{};
  const int handle = AcceptWithin(listener, &peer);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(ntohl(peer.sin_addr.s_addr), 0x7F000001u);
  FramedSocket server;
  server.Attach(handle);

  // A frame far larger than the socket buffers, sent while the other side reads.
  const Bytes big = Payload(5, 3 * 1024 * 1024);
  std::thread sender([&] { EXPECT_TRUE(client.SendFrame(big)); });
  Bytes payload;
  ASSERT_TRUE(server.ReceiveFrame(payload, 5s));
  sender.join();
  EXPECT_EQ(payload, big);

  ASSERT_TRUE(server.SendFrame(Payload(306, 0)));
  ASSERT_TRUE(client.ReceiveFrame(payload, 5s));
  EXPECT_EQ(payload, Payload(306, 0));

  server.Close();
  EXPECT_FALSE(client.ReceiveFrame(payload, 5s));
  EXPECT_TRUE(client.IsClosed());
}

TEST(FramedSocket, ConnectingWhereNothingListensFails) {
  FramedSocket probe;
  ASSERT_TRUE(probe.Listen(0, "127.0.0.1", 1));
  const uint16_t port = probe.LocalPort();
  probe.Close();  // the port is now free and nothing listens on it
  FramedSocket client;
  EXPECT_FALSE(client.Connect(port, "127.0.0.1", 2s));
  EXPECT_TRUE(client.IsClosed());
}

TEST(FramedSocket, ConnectFromUsesTheGivenLocalAddress) {
  FramedSocket listener;
  ASSERT_TRUE(listener.Listen(0, "127.0.0.1", 8));
  FramedSocket client;
  ASSERT_TRUE(client.ConnectFrom("127.0.0.2", listener.LocalPort(), "127.0.0.1"));
  sockaddr_in peer{};
  const int handle = AcceptWithin(listener, &peer);
  ASSERT_GE(handle, 0);
  ::close(handle);
  EXPECT_EQ(ntohl(peer.sin_addr.s_addr), 0x7F000002u);
  EXPECT_FALSE(client.ConnectFrom("not an address", listener.LocalPort(), "127.0.0.1"));
}

// A frame over the cap set for the socket is a broken frame, like a wrong magic.
TEST(FramedSocket, AFrameOverItsCapIsABrokenFrame) {
  struct Case {
    const char* name;
    Bytes wire;
    bool peerCloses;
    FramedSocket::Ending end;
  };
  const Bytes tooLong = {0xF4, 0x0E, 0x9D, 0x0A, 0, 0, 0, 11};
  for (const Case& c : {Case{"peer closed", {}, true, FramedSocket::Ending::kPeerClosed},
                        Case{"wrong magic", {0xF4, 0x0E, 0x9D, 0x0B}, false, FramedSocket::Ending::kBrokenFrame},
                        Case{"over the cap", tooLong, false, FramedSocket::Ending::kBrokenFrame}}) {
    Pair pair;
    pair.socket.SetMaxPayload(kMessageHeaderSize);
    if (!c.wire.empty()) pair.Write(c.wire);
    if (c.peerCloses) ::shutdown(pair.peer, SHUT_WR);
    Bytes payload;
    EXPECT_FALSE(pair.socket.ReceiveFrame(payload, 1s)) << c.name;
    EXPECT_EQ(pair.socket.LastEnding(), c.end) << c.name;
  }
}

// A small cap reads no more than it allows at a time, and a large frame's room is given back
// once it has been taken.
TEST(FramedSocket, HoldsNoMoreInputThanItsFramesNeed) {
  Pair pair;
  pair.socket.SetMaxPayload(kMessageHeaderSize + 32);
  pair.Write(Bytes(200 * 1024, 0xF4));  // not a frame: refused after the first read
  Bytes payload;
  EXPECT_FALSE(pair.socket.ReceiveFrame(payload));
  EXPECT_EQ(pair.socket.LastEnding(), FramedSocket::Ending::kBrokenFrame);

  Pair big;
  const Bytes message = Payload(300, 3 * 1024 * 1024);
  std::thread writer([&] { big.Write(EncodeFrame(message)); });
  EXPECT_TRUE(big.socket.ReceiveFrame(payload, 5s));
  writer.join();
  EXPECT_EQ(payload, message);
  EXPECT_LE(big.socket.InputCapacity(), kKeptBufferCapacity);
}

// Several encoded frames, the first one partly sent already, go in one call; what the socket
// did not take is said.
TEST(FramedSocket, SendPiecesHandsSeveralFramesAtOnce) {
  Pair pair;
  const Bytes a = EncodeFrame(Payload(1, 5));
  const Bytes b = EncodeFrame(Payload(2, 300));
  const std::span<const uint8_t> pieces[] = {std::span(a).subspan(3), std::span<const uint8_t>(), b};
  const auto taken = pair.socket.SendPieces(pieces);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, a.size() - 3 + b.size());
  Bytes expected(a.begin() + 3, a.end());
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(pair.ReadAll(expected.size()), expected);

  // A peer that reads nothing: the socket takes what fits and says so.
  const Bytes huge(8 * 1024 * 1024, 7);
  const std::span<const uint8_t> one[] = {huge};
  const auto part = pair.socket.SendPieces(one);
  ASSERT_TRUE(part);
  EXPECT_LT(*part, huge.size());
  ::close(pair.peer);
  pair.peer = -1;
  std::optional<size_t> failed = 0;
  for (int i = 0; i < 10 && failed; ++i) failed = pair.socket.SendPieces(one);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(pair.socket.IsClosed());
  EXPECT_EQ(pair.socket.LastEnding(), FramedSocket::Ending::kFailed);
}

// A connected loopback pair: the client's socket and the accepted one.
struct TcpPair {
  FramedSocket listener;
  FramedSocket client;
  FramedSocket server;
  bool ok = false;
  TcpPair() {
    ok = listener.Listen(0, "127.0.0.1", 1) && client.Connect(listener.LocalPort(), "127.0.0.1", 1s);
    if (ok) server.Attach(AcceptWithin(listener, nullptr));
    ok = ok && !server.IsClosed();
  }
};

// A reset is a failure, not the peer's orderly close; the owner's own close says nothing, and a
// new connection starts without the old ending.
TEST(FramedSocket, TellsAResetFromAnOrderlyClose) {
  TcpPair t;
  ASSERT_TRUE(t.ok);
  const linger abort{1, 0};
  ASSERT_EQ(::setsockopt(t.server.Handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  ::close(t.server.Handle());
  t.server.Attach(-1);
  Bytes payload;
  EXPECT_FALSE(t.client.ReceiveFrame(payload, 1s));
  EXPECT_TRUE(t.client.IsClosed());
  EXPECT_EQ(t.client.LastEnding(), FramedSocket::Ending::kFailed);
  EXPECT_EQ(t.client.LastError(), ECONNRESET);

  ASSERT_TRUE(t.client.Connect(t.listener.LocalPort(), "127.0.0.1", 1s));
  EXPECT_EQ(t.client.LastEnding(), FramedSocket::Ending::kNone);
  t.client.Close();
  EXPECT_EQ(t.client.LastEnding(), FramedSocket::Ending::kNone);
}

int IntOption(int fd, int level, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, level, option, &value, &length) != 0) return -1;
  return value;
}

// Both ends of the standby link probe an idle connection and give a silent peer up within the
// named time; a socket that is not TCP cannot be watched.
TEST(LinkLiveness, SetsKeepaliveAndTheUserTimeOutOnBothEnds) {
  TcpPair t;
  ASSERT_TRUE(t.ok);
  for (FramedSocket* end : {&t.client, &t.server}) {
    ASSERT_TRUE(WatchLinkLiveness(end->Handle()));
    const int fd = end->Handle();
    EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), kLinkIdleBeforeProbe.count());
    EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), kLinkProbeInterval.count());
    EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT), kLinkProbeCount);
    EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), kLinkDeadAfter.count());
  }
  Pair p;
  EXPECT_FALSE(WatchLinkLiveness(p.peer));
}
}  // namespace
}  // namespace velmora::wire
