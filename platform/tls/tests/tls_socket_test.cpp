/*
 * Exercises TlsSocket end to end against local test servers. Certificates come from a per-test
 * certificate authority that ScopedCaTrust makes trusted while the test runs. Each test connects,
 * writes a request and reads the reply, then checks both the bytes and the error kind that
 * LastError records. The cases cover verified handshakes by name and by address, refused
 * certificates, time-outs, the process stop signal, large records, truncation without
 * close-notify, plain transport, StartTls over an open connection, connect failures, IPv6, and use
 * of an unconnected socket.
 */
#include "platform/tls/tls_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop/stop_signal.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/http_server/test_certificates.h"

namespace velmora::tls {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::ScopedCaTrust;
using testing::ScriptedResponse;
using testing::ServerIdentity;
using testing::SilentListener;
using testing::TestCertificateAuthority;

constexpr std::string_view kRequest = "GET /hello HTTP/1.0\r\nHost: localhost\r\n\r\n";

struct ReadOutcome {
  std::string data;
  bool ended = false;  // Read reported the end of the stream
  SocketError error;   // when it did not
};

// Reads block after block until Read reports the end (success with length 0) or fails. Data
// gathered before a failure is kept, so a test can check what arrived before a truncation.
ReadOutcome ReadToEnd(TlsSocket& socket, size_t block = 4096) {
  ReadOutcome outcome;
  std::vector<char> buffer(block);
  for (;;) {
    // Read takes the buffer size in and hands the byte count back in the same variable, so the
    // size is reset on each pass.
    size_t length = buffer.size();
    if (!socket.Read(buffer.data(), length)) {
      outcome.error = socket.LastError();
      return outcome;
    }
    if (length == 0) {
      outcome.ended = true;
      return outcome;
    }
    outcome.data.append(buffer.data(), length);
  }
}

class TlsSocketTest : public ::testing::Test {
 protected:
  TestCertificateAuthority ca_;
  // Declared after ca_, so it is built from an authority that already exists, because members are
  // initialised in declaration order.
  ScopedCaTrust trust_{ca_};
};

class VerifiedHost : public TlsSocketTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VerifiedHost, HandshakeVerifiesAndCarriesTheExchange) {
  HttpTestServer server(HttpTestServer::Options::Https(ca_.Issue({"localhost", "127.0.0.1"})));
  server.Enqueue(ScriptedResponse::WithLength(200, "hello over tls"));

  TlsSocket socket;
  ASSERT_TRUE(socket.Connect(GetParam(), server.port(), Transport::kTls)) << socket.LastError().text;
  EXPECT_TRUE(socket.IsTls());
  ASSERT_TRUE(socket.Write(kRequest)) << socket.LastError().text;
  const ReadOutcome reply = ReadToEnd(socket);
  EXPECT_TRUE(reply.ended) << reply.error.text;  // the server's close-notify
  EXPECT_NE(reply.data.find("\r\n\r\nhello over tls"), std::string::npos) << reply.data;

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].tls);
  EXPECT_EQ(requests[0].requestLine, "GET /hello HTTP/1.0");
}

INSTANTIATE_TEST_SUITE_P(ByNameAndAddress, VerifiedHost, ::testing::Values("localhost", "127.0.0.1"));

struct RefusedCase {
  const char* name;
  const char* connectTo;
  // A function, so that each case builds its identity from the fixture's authority at test time,
  // once the fixture exists.
  ServerIdentity (*identity)(const TestCertificateAuthority& ca);
  const char* reason;
};

std::string CaseName(const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

class RefusedCertificate : public TlsSocketTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCertificate, HandshakeFailsWithACertificateError) {
  HttpTestServer server(HttpTestServer::Options::Https(GetParam().identity(ca_)));
  TlsSocket socket;
  EXPECT_FALSE(socket.Connect(GetParam().connectTo, server.port(), Transport::kTls));
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kCertificate) << socket.LastError().text;
  // The reason is matched as a substring of the verifier's message, which RecordTlsFailure appends
  // after its own text.
  EXPECT_NE(socket.LastError().text.find(GetParam().reason), std::string::npos) << socket.LastError().text;
  EXPECT_FALSE(socket.IsConnected());
  // Nothing was sent: the server never saw a request.
  EXPECT_EQ(server.RequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCertificate,
    ::testing::Values(
        RefusedCase{"SelfSigned", "localhost",
                    [](const TestCertificateAuthority&) { return testing::SelfSignedIdentity(); },
                    "self-signed certificate"},
        RefusedCase{"OtherCa", "localhost",
                    [](const TestCertificateAuthority&) {
                      // A second authority that is never trusted, so the issuer of its certificate
                      // cannot be found.
                      const TestCertificateAuthority other;
                      return other.Issue();
                    },
                    "unable to get local issuer certificate"},
        RefusedCase{"WrongHostName", "localhost",
                    [](const TestCertificateAuthority& ca) { return ca.Issue({"other.example"}); },
                    "hostname mismatch"},
        RefusedCase{"WrongAddress", "127.0.0.1",
                    [](const TestCertificateAuthority& ca) { return ca.Issue({"localhost"}); },
                    "IP address mismatch"}),
    CaseName);

TEST_F(TlsSocketTest, SilentPeerTimesOutDuringTheHandshake) {
  SilentListener silent;
  TlsSocket socket;
  // Resolution, connect and handshake each get a fresh deadline of this length. The listener never
  // answers, so the handshake's wait is what expires.
  socket.SetTimeout(300ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(socket.Connect("127.0.0.1", silent.port(), Transport::kTls));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kTimeout) << socket.LastError().text;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 5s);  // bounded by the socket's time-out, not the default 10 s
  EXPECT_FALSE(socket.IsConnected());
}

TEST_F(TlsSocketTest, ReadTimesOutWhenTheServerStaysSilent) {
  HttpTestServer server(HttpTestServer::Options::Https(ca_.Issue()));
  server.Enqueue(ScriptedResponse::Silent());
  TlsSocket socket;
  socket.SetTimeout(300ms);
  ASSERT_TRUE(socket.Connect("localhost", server.port(), Transport::kTls)) << socket.LastError().text;
  ASSERT_TRUE(socket.Write(kRequest));
  char buffer[64];
  size_t length = sizeof buffer;
  // Read sets length to 0 before any wait, so a failed read leaves it at 0.
  EXPECT_FALSE(socket.Read(buffer, length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kTimeout);
}

// A stop of the process ends every wait of a socket at once, whatever its time-out: the TLS
// handshake with a silent peer and a plain read from a silent server.
TEST_F(TlsSocketTest, AStopEndsEveryWait) {
  SilentListener silent;
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Silent());
  // The same stop is raised once against each kind of wait. Each pass lowers it again, so the next
  // socket is not stopped at once.
  for (const bool handshake : {true, false}) {
    SCOPED_TRACE(handshake ? "handshake" : "read");
    TlsSocket socket;
    // With thirty seconds set, only the stop can explain a finish well under ten seconds.
    socket.SetTimeout(30s);
    std::thread stopper;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    if (handshake) {
      stopper = std::thread([] {
        std::this_thread::sleep_for(300ms);
        // Raised from another thread while the main thread is blocked inside Connect or Read,
        // whose waits go through stop::WaitForFd.
        stop::RaiseStop();
      });
      done = socket.Connect("127.0.0.1", silent.port(), Transport::kTls);
    } else {
      ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), Transport::kPlain)) << socket.LastError().text;
      ASSERT_TRUE(socket.Write(kRequest));
      stopper = std::thread([] {
        std::this_thread::sleep_for(300ms);
        stop::RaiseStop();
      });
      char buffer[64];
      size_t length = sizeof buffer;
      done = socket.Read(buffer, length);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the stop is lowered, so the stopper cannot raise it after the reset and reach
    // the next pass.
    stopper.join();
    stop::LowerStopForTests();
    EXPECT_FALSE(done);
    EXPECT_EQ(socket.LastError().kind, ErrorKind::kStopped) << socket.LastError().text;
    EXPECT_NE(socket.LastError().text.find("the service is stopping"), std::string::npos);
    EXPECT_LT(waited, 10s);  // far below the socket's 30 s
  }
}

TEST_F(TlsSocketTest, FullSizeRecordsAreReadWhateverTheReadSize) {
  std::string body(200 * 1024, '\0');
  // A repeating 23-letter pattern, so any dropped, repeated or reordered chunk changes the
  // comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  // 100 bytes is far smaller than one record and 64 KiB is larger than one, so the reads cover
  // buffers on both sides of the record size.
  for (const size_t block : {size_t{100}, size_t{4096}, size_t{64 * 1024}}) {
    HttpTestServer server(HttpTestServer::Options::Https(ca_.Issue()));
    // One write of 200 KiB goes out as a run of full 16 KiB records.
    server.Enqueue(ScriptedResponse::Raw(body));
    TlsSocket socket;
    ASSERT_TRUE(socket.Connect("localhost", server.port(), Transport::kTls)) << socket.LastError().text;
    ASSERT_TRUE(socket.Write(kRequest));
    const ReadOutcome reply = ReadToEnd(socket, block);
    EXPECT_TRUE(reply.ended) << reply.error.text;
    EXPECT_TRUE(reply.data == body) << "block " << block << ": got " << reply.data.size() << " bytes";
  }
}

TEST_F(TlsSocketTest, EndWithoutCloseNotifyIsReportedAsTruncation) {
  HttpTestServer server(HttpTestServer::Options::Https(ca_.Issue()));
  ScriptedResponse response = ScriptedResponse::Raw("partial data");
  // The server drops the TCP connection without a close-notify. After a finished handshake
  // TlsSocket reports this as kTruncated, while the data already received still comes through.
  response.closeWithoutNotify = true;
  server.Enqueue(response);
  TlsSocket socket;
  ASSERT_TRUE(socket.Connect("localhost", server.port(), Transport::kTls)) << socket.LastError().text;
  ASSERT_TRUE(socket.Write(kRequest));
  const ReadOutcome reply = ReadToEnd(socket);
  EXPECT_EQ(reply.data, "partial data");
  EXPECT_FALSE(reply.ended);
  EXPECT_EQ(reply.error.kind, ErrorKind::kTruncated) << reply.error.text;
}

TEST_F(TlsSocketTest, PlainTransportSendsEveryBufferAndReadsToTheEnd) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::CloseDelimited(200, "plain body"));
  TlsSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), Transport::kPlain)) << socket.LastError().text;
  EXPECT_FALSE(socket.IsTls());
  const std::vector<std::string_view> parts = {"GET /pa", "rts HTTP/1.0\r\n", "X-Part: 3\r\n\r\n"};
  size_t sent = 0;
  ASSERT_TRUE(socket.Write(parts, sent));
  // 7, 14 and 13 are the byte lengths of the three parts, so the sum shows that every byte of
  // every buffer was sent.
  EXPECT_EQ(sent, 7u + 14u + 13u);
  const ReadOutcome reply = ReadToEnd(socket);
  EXPECT_TRUE(reply.ended);
  EXPECT_NE(reply.data.find("\r\n\r\nplain body"), std::string::npos);
  ASSERT_EQ(server.RequestCount(), 1u);
  // The server sees one request line joined from the pieces, so splitting the request across
  // buffers does not show on the wire.
  EXPECT_EQ(server.Requests()[0].requestLine, "GET /parts HTTP/1.0");
  EXPECT_EQ(server.Requests()[0].Header("x-part"), "3");
}

TEST_F(TlsSocketTest, StartTlsRunsOverAnOpenPlainConnection) {
  // The certificate names only update.example while the connection went to 127.0.0.1. Success
  // therefore shows that StartTls verifies against the name it is given, not the connected
  // address.
  HttpTestServer server(HttpTestServer::Options::Https(ca_.Issue({"update.example"})));
  server.Enqueue(ScriptedResponse::WithLength(200, "tunnelled"));
  TlsSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), Transport::kPlain));
  ASSERT_TRUE(socket.StartTls("update.example")) << socket.LastError().text;
  ASSERT_TRUE(socket.Write(kRequest));
  EXPECT_NE(ReadToEnd(socket).data.find("tunnelled"), std::string::npos);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(server.Requests()[0].tls);
}

TEST_F(TlsSocketTest, ConnectFailuresNameTheirCause) {
  // A listener opened and closed in an inner scope leaves a local port that is very likely free,
  // so a connect there is refused.
  uint16_t closedPort = 0;
  {
    SilentListener gone;
    closedPort = gone.port();
  }
  TlsSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", closedPort, Transport::kPlain));
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kConnect);
  EXPECT_NE(socket.LastError().text.find("refused"), std::string::npos) << socket.LastError().text;

  // An empty host fails during resolution, before any socket is created, and is reported as
  // kResolve rather than kConnect.
  EXPECT_FALSE(socket.Connect("", 80, Transport::kPlain));
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kResolve);
}

TEST_F(TlsSocketTest, ConnectsOverIpv6) {
  // Binding ::1 with port 0 lets the kernel pick the port, which getsockname then reads back into
  // address.
  const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  TlsSocket socket;
  ASSERT_TRUE(socket.Connect("::1", ntohs(address.sin6_port), Transport::kPlain)) << socket.LastError().text;
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "v6", 2, MSG_NOSIGNAL), 2);
  ::close(peer);
  const ReadOutcome reply = ReadToEnd(socket);
  EXPECT_EQ(reply.data, "v6");
  EXPECT_TRUE(reply.ended);
  ::close(listener);
}

TEST_F(TlsSocketTest, UseWithoutAConnectionFailsAndCloseIsIdempotent) {
  TlsSocket socket;
  char buffer[8];
  size_t length = sizeof buffer;
  EXPECT_FALSE(socket.Read(buffer, length));
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kNotConnected);
  EXPECT_FALSE(socket.Write("x"));
  EXPECT_FALSE(socket.StartTls("localhost"));
  socket.Close();
  socket.Close();

  HttpTestServer server;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), Transport::kPlain));
  // A second Connect on an open socket is refused and leaves the existing connection as it was, as
  // IsConnected then shows.
  EXPECT_FALSE(socket.Connect("127.0.0.1", server.port(), Transport::kPlain));
  EXPECT_EQ(socket.LastError().kind, ErrorKind::kNotConnected);
  EXPECT_TRUE(socket.IsConnected());
  socket.Close();
  EXPECT_FALSE(socket.IsConnected());
}

}  // namespace
}  // namespace velmora::tls
