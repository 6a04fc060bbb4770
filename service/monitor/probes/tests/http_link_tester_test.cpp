// The link tester against loopback web servers and a loopback forward proxy: what it found and
// why, a link it could not test from here, and a stop of the service that cuts it short.
#include "service/monitor/probes/http_link_tester.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/stop/stop_signal.h"
#include "testsupport/http_server/http_test_server.h"

namespace velmora::probes {
namespace {

using testing::HttpTestServer;
using testing::ScriptedResponse;

struct Tester {
  http::NetworkClient client;
  std::string proxy;
  HttpLinkTester tester{client, [this] { return proxy; }};
};

TEST(HttpLinkTester, FinalStatusDecides) {
  struct Case {
    const char* name;
    std::vector<ScriptedResponse> replies;  // the second answers the redirect
    ProbeKind kind;
    std::string cause;
  };
  const Case cases[] = {
      {"200", {ScriptedResponse::WithLength(200, "")}, ProbeKind::kPassed, ""},
      {"204", {ScriptedResponse::WithLength(204, "")}, ProbeKind::kPassed, ""},
      {"299", {ScriptedResponse::WithLength(299, "")}, ProbeKind::kPassed, ""},
      {"404", {ScriptedResponse::WithLength(404, "")}, ProbeKind::kWrongAnswer, "HTTP status 404"},
      {"500", {ScriptedResponse::WithLength(500, "")}, ProbeKind::kWrongAnswer, "HTTP status 500"},
      {"no status line", {ScriptedResponse::Raw("hello\r\n\r\n")}, ProbeKind::kWrongAnswer,
       "the reply has no valid status line"},
      // Interim replies before the final one are skipped.
      {"100 then 200", {ScriptedResponse::Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n")},
       ProbeKind::kPassed, ""},
      {"100 then 404", {ScriptedResponse::Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n")},
       ProbeKind::kWrongAnswer, "HTTP status 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    for (const auto& reply : c.replies) server.Enqueue(reply);
    Tester t;
    const ProbeResult result = t.tester.Test(server.Url("/page"), 0, "", "");
    EXPECT_EQ(result.kind, c.kind) << result.cause;
    EXPECT_EQ(result.cause, c.cause);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "HEAD");
    EXPECT_EQ(server.Requests()[0].target, "/page");
  }
}

TEST(HttpLinkTester, RedirectsAreFollowed) {
  for (const auto& [finalStatus, passes] : {std::pair{200, true}, std::pair{404, false}}) {
    HttpTestServer target;
    target.Enqueue(ScriptedResponse::WithLength(finalStatus, ""));
    HttpTestServer server;
    server.Enqueue(ScriptedResponse::Redirect(302, target.Url("/moved")));
    Tester t;
    EXPECT_EQ(t.tester.Test(server.Url("/old"), 0, "", "").Passed(), passes) << finalStatus;
    ASSERT_EQ(target.RequestCount(), 1u);
    EXPECT_EQ(target.Requests()[0].method, "HEAD");
    EXPECT_EQ(target.Requests()[0].target, "/moved");
  }
}

// Basic credentials only with an authorisation mode above 0, never when they do not fit in 256
// characters, and not to another host after a redirect.
TEST(HttpLinkTester, BasicCredentials) {
  struct Case {
    int32_t mode;
    std::string user, password;
    std::string expected;  // the header's value; empty: no header
  };
  const Case cases[] = {
      {1, "alice", "s3cret", "Basic YWxpY2U6czNjcmV0"},
      {7, "alice", "", "Basic YWxpY2U6"},
      {0, "alice", "s3cret", ""},
      {-1, "alice", "s3cret", ""},
      {1, std::string(100, 'u'), std::string(91, 'p'), "Basic " + std::string(256, '?')},  // 192 bytes: fits
      {1, std::string(100, 'u'), std::string(92, 'p'), ""},                                 // 193: does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HttpTestServer server;
    server.Enqueue(ScriptedResponse::WithLength(200, ""));
    Tester t;
    EXPECT_TRUE(t.tester.Test(server.Url("/"), c.mode, c.user, c.password).Passed());
    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string header = server.Requests()[0].Header("Authorization");
    if (c.expected.size() == 6 + 256) {
      EXPECT_EQ(header.size(), c.expected.size());
      EXPECT_EQ(header.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(header, c.expected);
      EXPECT_EQ(server.Requests()[0].HasHeader("Authorization"), !c.expected.empty());
    }
  }

  HttpTestServer elsewhere;
  elsewhere.Enqueue(ScriptedResponse::WithLength(200, ""));
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Redirect(301, elsewhere.Url("/", "localhost")));
  Tester t;
  EXPECT_TRUE(t.tester.Test(server.Url("/"), 1, "alice", "s3cret").Passed());
  EXPECT_TRUE(server.Requests()[0].HasHeader("Authorization"));
  ASSERT_EQ(elsewhere.RequestCount(), 1u);
  EXPECT_FALSE(elsewhere.Requests()[0].HasHeader("Authorization"));
}

TEST(HttpLinkTester, GoesThroughTheProxySetting) {
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  proxy.Enqueue(ScriptedResponse::WithLength(204, ""));
  proxy.Enqueue(ScriptedResponse::WithLength(404, ""));
  Tester t;
  t.proxy = proxy.Address();
  EXPECT_TRUE(t.tester.Test("http://link.example/status", 0, "", "").Passed());
  EXPECT_EQ(t.tester.Test("http://link.example/missing", 0, "", "").kind, ProbeKind::kWrongAnswer);
  ASSERT_EQ(proxy.RequestCount(), 2u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "HEAD http://link.example/status HTTP/1.0");

  // A link on this machine goes direct, whatever the proxy; so does every link when the setting
  // has no port, which is no proxy.
  HttpTestServer server;
  server.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });
  EXPECT_TRUE(t.tester.Test(server.Url("/"), 0, "", "").Passed());
  t.proxy = "127.0.0.1";
  EXPECT_TRUE(t.tester.Test(server.Url("/"), 0, "", "").Passed());
  EXPECT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(proxy.RequestCount(), 2u);
}

// A server that is not there fails the link, and so does a host name the name service says does
// not exist; a link that cannot be asked for from here (a proxy that is not there, a URL that is
// none) says nothing about its server.
TEST(HttpLinkTester, TellsTheServersFailureFromOneOfThisMachine) {
  uint16_t closedPort = 0;
  {
    testing::SilentListener gone;
    closedPort = gone.port();
  }
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  Tester direct;
  const ProbeResult refused = direct.tester.Test(closed, 0, "", "");
  EXPECT_EQ(refused.kind, ProbeKind::kRefused) << refused.cause;
  EXPECT_EQ(refused.cause, "connection refused");
  EXPECT_TRUE(refused.TargetFailed());

  const ProbeResult unknown = direct.tester.Test("http://no-such-host.invalid/", 0, "", "");
  EXPECT_EQ(unknown.kind, ProbeKind::kNameNotFound) << unknown.cause;
  EXPECT_TRUE(unknown.TargetFailed());  // the name service says there is no such host

  const ProbeResult notAUrl = direct.tester.Test("ftp://files.example/", 0, "", "");
  EXPECT_EQ(notAUrl.kind, ProbeKind::kCouldNotRun);
  EXPECT_NE(notAUrl.cause.find("cannot request the URL"), std::string::npos) << notAUrl.cause;

  Tester viaDeadProxy;
  viaDeadProxy.proxy = "127.0.0.1:" + std::to_string(closedPort);
  const ProbeResult noProxy = viaDeadProxy.tester.Test("http://link.example/", 0, "", "");
  EXPECT_EQ(noProxy.kind, ProbeKind::kCouldNotRun) << noProxy.cause;
  EXPECT_NE(noProxy.cause.find("proxy: "), std::string::npos) << noProxy.cause;
  EXPECT_NE(noProxy.cause.find("refused"), std::string::npos) << noProxy.cause;
}

// A stop of the service ends a test that waits for a silent server at once.
TEST(HttpLinkTester, AStopEndsTheWait) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Silent());
  Tester t;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop::RaiseStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const ProbeResult result = t.tester.Test(server.Url("/"), 0, "", "");
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_EQ(result.kind, ProbeKind::kStopped) << result.cause;
  EXPECT_LT(took, std::chrono::seconds(5));  // the step alone would wait 10 s
}

}  // namespace
}  // namespace velmora::probes
