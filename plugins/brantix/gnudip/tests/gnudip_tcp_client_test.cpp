// The GnuDIP TCP client against a scripted GnuDIP server: the server's salt, the request line
// with the salted double MD5 the server checks (digests worked out independently of the code
// under test), and the return codes of the three request modes.
#include "plugins/brantix/gnudip/gnudip_tcp_client.h"

#include <gtest/gtest.h>

#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::brantix {
namespace {

using namespace std::chrono_literals;
using testing::LineStep;
using testing::ScriptedLineServer;

constexpr provider::LineLimits kQuick{.maxLine = 99, .lineTimeout = 500ms, .sendTimeout = 500ms, .connectTimeout = 2s};

// MD5(MD5("pa:ss w0rd") "." salt) for the salts the server hands out below.
constexpr char kDigest0123456789[] = "76ba80921209973991cd8099465a476f";
constexpr char kDigestShortSalt[] = "1e8c1b149f9676ca782034570e931131";  // "abc" and seven zero bytes

GnuDipRequest Request(uint32_t mode) { return {"home", "pa:ss w0rd", "example.net", "203.0.113.7", mode}; }

struct TcpCase {
  const char* name;
  uint32_t mode;
  std::string salt;     // the greeting line
  std::string request;  // the line the server expects
  std::string reply;    // the server's answer line
  int result;
};

class GnuDipTcpExchange : public ::testing::TestWithParam<TcpCase> {};

TEST_P(GnuDipTcpExchange, SendsTheProvenRequestAndReadsTheReturnCode) {
  const TcpCase& c = GetParam();
  ScriptedLineServer server(
      {LineStep::Send(c.salt), LineStep::ExpectLine(c.request), LineStep::Send(c.reply), LineStep::ExpectClose()});
  GnuDipTcpClient client("127.0.0.1", server.port(), kQuick);
  client.SetRequest(Request(c.mode));
  int result = 7;
  EXPECT_TRUE(client.Run(result));
  EXPECT_EQ(result, c.result);
  ASSERT_TRUE(server.WaitDone(5s));
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
}

const std::string kUpdateLine = std::string("home:") + kDigest0123456789 + ":example.net:0:203.0.113.7";
const std::string kOfflineLine = std::string("home:") + kDigest0123456789 + ":example.net:1";
const std::string kServerAddressLine = std::string("home:") + kDigest0123456789 + ":example.net:2";

INSTANTIATE_TEST_SUITE_P(
    Modes, GnuDipTcpExchange,
    ::testing::Values(
        TcpCase{"UpdateAccepted", kGnuDipUpdate, "0123456789\n", kUpdateLine, "0\n", kGnuDipAccepted},
        TcpCase{"UpdateAcceptedCrLf", kGnuDipUpdate, "0123456789\r\n", kUpdateLine, "0\r\n", kGnuDipAccepted},
        TcpCase{"UpdateRefused", kGnuDipUpdate, "0123456789\n", kUpdateLine, "1\n", kGnuDipRefused},
        TcpCase{"UpdateAnsweredLikeOffline", kGnuDipUpdate, "0123456789\n", kUpdateLine, "2\n", kGnuDipRefused},
        TcpCase{"LongSaltCutToTen", kGnuDipUpdate, "0123456789ABCDEF\n", kUpdateLine, "0\n", kGnuDipAccepted},
        TcpCase{"ShortSaltPaddedWithZeros", kGnuDipUpdate, "abc\n",
                std::string("home:") + kDigestShortSalt + ":example.net:0:203.0.113.7", "0\n", kGnuDipAccepted},
        TcpCase{"OfflineAccepted", kGnuDipOffline, "0123456789\n", kOfflineLine, "2\n", kGnuDipAccepted},
        TcpCase{"OfflineAnsweredLikeUpdate", kGnuDipOffline, "0123456789\n", kOfflineLine, "0\n", kGnuDipRefused},
        TcpCase{"ServerAddressAccepted", kGnuDipServerAddress, "0123456789\n", kServerAddressLine, "0 203.0.113.99\n",
                kGnuDipAccepted},
        TcpCase{"ServerAddressRefused", kGnuDipServerAddress, "0123456789\n", kServerAddressLine, "1\n",
                kGnuDipRefused}),
    [](const ::testing::TestParamInfo<TcpCase>& row) { return std::string(row.param.name); });

// Each failure names its cause.
TEST(GnuDipTcpClient, AnExchangeWithoutSaltOrReplyFails) {
  const std::vector<std::pair<std::vector<LineStep>, std::string>> scripts = {
      {{}, "no salt line from the server"},                                              // closed before the salt
      {{LineStep::StopReading(2s)}, "no salt line from the server"},                     // no salt in time
      {{LineStep::Send(std::string(120, 's')), LineStep::StopReading(2s)},               // an endless salt line
       "no salt line from the server"},
      // A salt line beyond 99 bytes fails even when it ends and a short one follows.
      {{LineStep::Send(std::string(120, 's') + "\n0123456789\n"), LineStep::ExpectLine("*"), LineStep::Send("0\n")},
       "no salt line from the server"},
      {{LineStep::Send("0123456789\n"), LineStep::ExpectLine("*")}, "no reply line from the server"},
      {{LineStep::Send("0123456789\n"), LineStep::ExpectLine("*"), LineStep::Send("0")},  // reply cut short
       "no reply line from the server"},
  };
  for (size_t i = 0; i < scripts.size(); ++i) {
    ScriptedLineServer server(scripts[i].first);
    GnuDipTcpClient client("127.0.0.1", server.port(), kQuick);
    client.SetRequest(Request(kGnuDipUpdate));
    int result = 7;
    EXPECT_FALSE(client.Run(result)) << "script " << i;
    EXPECT_EQ(result, kGnuDipFailed) << "script " << i;
    EXPECT_EQ(client.Failure(), scripts[i].second) << "script " << i;
    server.Stop();
  }
  uint16_t closedPort = 0;
  {
    ScriptedLineServer gone({});
    closedPort = gone.port();
  }
  GnuDipTcpClient refused("127.0.0.1", closedPort, kQuick);
  refused.SetRequest(Request(kGnuDipUpdate));
  int result = 7;
  EXPECT_FALSE(refused.Run(result));
  EXPECT_EQ(refused.Failure(), "no connection to the server");
}

// The user, the domain and an update's address go into the request line between ":"
// separators: a value that holds a line break, a zero byte or ":" is refused without a
// connection.
TEST(GnuDipTcpClient, ARequestThatWouldBreakItsLineSendsNothing) {
  struct Case {
    GnuDipRequest request;
    std::string fault;
  };
  auto with = [](auto change) {
    GnuDipRequest request = Request(kGnuDipUpdate);
    change(request);
    return request;
  };
  const Case cases[] = {
      {with([](GnuDipRequest& r) { r.user = "home\r\nother:digest:example.net:0:198.51.100.1"; }),
       "The user holds a carriage return; nothing was sent."},
      {with([](GnuDipRequest& r) { r.user = "ho:me"; }), "The user holds \":\"; nothing was sent."},
      {with([](GnuDipRequest& r) { r.domain = "example.net\n"; }), "The domain holds a line feed; nothing was sent."},
      {with([](GnuDipRequest& r) { r.domain = std::string("example.net\0", 12); }),
       "The domain holds a zero byte; nothing was sent."},
      {with([](GnuDipRequest& r) { r.address = "203.0.113.7:1"; }), "The address holds \":\"; nothing was sent."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GnuDipLineFault(c.request), c.fault);
    ScriptedLineServer server({LineStep::Send("0123456789\n"), LineStep::ExpectLine("*"), LineStep::Send("0\n")});
    GnuDipTcpClient client("127.0.0.1", server.port(), kQuick);
    client.SetRequest(c.request);
    int result = 7;
    EXPECT_FALSE(client.Run(result)) << c.fault;
    EXPECT_EQ(result, kGnuDipFailed) << c.fault;
    EXPECT_EQ(client.Failure(), c.fault);
    server.Stop();
    EXPECT_TRUE(server.Received().empty()) << c.fault;
  }
  // The address goes only into an update's line: an offline request does not look at it.
  GnuDipRequest offline = Request(kGnuDipOffline);
  offline.address = "not\nsent";
  EXPECT_EQ(GnuDipLineFault(offline), "");
  EXPECT_EQ(GnuDipLineFault(Request(kGnuDipUpdate)), "");
}

TEST(GnuDipTcpClient, AModeWithoutRequestCodeSendsNothing) {
  ScriptedLineServer server({LineStep::Send("0123456789\n"), LineStep::ExpectClose()});
  GnuDipTcpClient client("127.0.0.1", server.port(), kQuick);
  client.SetRequest(Request(3));
  int result = 7;
  EXPECT_FALSE(client.Run(result));
  EXPECT_EQ(result, kGnuDipFailed);
  server.Stop();
  EXPECT_TRUE(server.Received().empty());
}

}  // namespace
}  // namespace velmora::brantix
