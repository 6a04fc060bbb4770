// The link tester against loopback web servers and a loopback forward proxy.
#include "service/monitor/probes/http_link_tester.h"

#include <gtest/gtest.h>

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
    bool passes;
  };
  const Case cases[] = {
      {"200", {ScriptedResponse::WithLength(200, "")}, true},
      {"204", {ScriptedResponse::WithLength(204, "")}, true},
      {"299", {ScriptedResponse::WithLength(299, "")}, true},
      {"404", {ScriptedResponse::WithLength(404, "")}, false},
      {"500", {ScriptedResponse::WithLength(500, "")}, false},
      {"no status line", {ScriptedResponse::Raw("hello\r\n\r\n")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server;
    for (const auto& reply : c.replies) server.Enqueue(reply);
    Tester t;
    EXPECT_EQ(t.tester.Test(server.Url("/page"), 0, "", ""), c.passes);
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
    EXPECT_EQ(t.tester.Test(server.Url("/old"), 0, "", ""), passes) << finalStatus;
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
    EXPECT_TRUE(t.tester.Test(server.Url("/"), c.mode, c.user, c.password));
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
  EXPECT_TRUE(t.tester.Test(server.Url("/"), 1, "alice", "s3cret"));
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
  EXPECT_TRUE(t.tester.Test("http://link.example/status", 0, "", ""));
  EXPECT_FALSE(t.tester.Test("http://link.example/missing", 0, "", ""));
  ASSERT_EQ(proxy.RequestCount(), 2u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "HEAD http://link.example/status HTTP/1.0");

  // A setting without a port is not a proxy: the request goes direct.
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::WithLength(200, ""));
  t.proxy = "127.0.0.1";
  EXPECT_TRUE(t.tester.Test(server.Url("/"), 0, "", ""));
  EXPECT_EQ(proxy.RequestCount(), 2u);
}

}  // namespace
}  // namespace velmora::probes
