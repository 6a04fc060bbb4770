// The HTTP request object against loopback servers: what a web hook receives, what the script
// reads back, TLS, the proxy, the requests it refuses, and the service's stop ending a request.
#include <gtest/gtest.h>

#include <thread>

#include "platform/script/errors.h"
#include "platform/script/tests/script_fixture.h"
#include "platform/stop/stop_signal.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/http_server/test_certificates.h"

namespace velmora::script::testing {
namespace {

using velmora::testing::HttpTestServer;
using velmora::testing::ReceivedRequest;
using velmora::testing::ScriptedResponse;

TEST(HttpObject, PostsAJsonBodyAndReadsTheReply) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Raw("HTTP/1.1 202 Accepted\r\nX-Request-Id: r-7\r\nContent-Length: 11\r\n\r\n"
                                      "{\"ok\":true}"));
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set http = CreateObject("MSXML2.ServerXMLHTTP.6.0")
Out http.readyState
http.open "post", ")vbs" + server.Url("/hooks/T1?x=1") + R"vbs(", False, "notifier", "s3cret"
Out http.readyState
http.setRequestHeader "Content-Type", "application/json"
http.setRequestHeader "Content-Length", "999"
http.send "{""text"":""New IP 192.0.2.1""}"
Out http.readyState, http.status, http.statusText, http.responseText, http.getResponseHeader("x-request-id")
Out InStr(http.getAllResponseHeaders(), "X-Request-Id: r-7" & vbCrLf) > 0, http.getResponseHeader("X-None") = "")vbs"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "0|1|4|202|Accepted|{\"ok\":true}|r-7|True|True");
  ASSERT_EQ(server.RequestCount(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/hooks/T1?x=1");
  EXPECT_EQ(request.body, "{\"text\":\"New IP 192.0.2.1\"}");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Content-Length"), "27");  // the script's own value is left out
  EXPECT_EQ(request.Header("Authorization"), "Basic bm90aWZpZXI6czNjcmV0");
}

TEST(HttpObject, GetsOverVerifiedTls) {
  velmora::testing::TestCertificateAuthority ca;
  velmora::testing::ScopedCaTrust trust(ca);
  HttpTestServer server(HttpTestServer::Options::Https(ca.Issue()));
  server.Enqueue(ScriptedResponse::WithLength(200, "secure"));
  HttpTestServer untrusted(HttpTestServer::Options::Https(velmora::testing::SelfSignedIdentity()));
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set http = CreateObject("MSXML2.XMLHTTP")
http.open "GET", ")vbs" + server.Url("/status") + R"vbs("
http.send
Out http.status, http.responseText
On Error Resume Next
http.open "GET", ")vbs" + untrusted.Url("/") + R"vbs(", False
http.send
Out Err.Number = &H80072EFD, InStr(Err.Description, "certificate") > 0)vbs"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "200|secure|True|True");
  EXPECT_TRUE(server.Requests()[0].tls);
}

TEST(HttpObject, GoesThroughTheEnginesProxy) {
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  proxy.Enqueue(ScriptedResponse::WithLength(200, "via proxy"));
  ScriptHost host;
  host.engine.SetHttpProxy(http::ProxyServer{"127.0.0.1", proxy.port()});
  ASSERT_TRUE(host.Load(R"vbs(
Set http = CreateObject("MSXML2.ServerXMLHTTP")
http.open "PUT", "http://hooks.example.invalid/put", False
http.send "body"
Out http.responseText)vbs"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "via proxy");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "PUT http://hooks.example.invalid/put HTTP/1.0");
  EXPECT_EQ(proxy.Requests()[0].body, "body");
}

TEST(HttpObject, RefusesWhatItCannotDoNamingWhy) {
  uint16_t closedPort = 0;
  {
    velmora::testing::SilentListener gone;
    closedPort = gone.port();
  }
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set http = CreateObject("MSXML2.ServerXMLHTTP")
Sub T(label)
  Out label & " " & Hex(Err.Number) & " " & Err.Description
  Err.Clear
End Sub
On Error Resume Next
x = http.status : T "unsent"
http.open "GET", "http://127.0.0.1/", True : T "async"
http.open "GET", "ftp://files.example.invalid/a", False : T "scheme"
http.open "TRACE", "http://127.0.0.1/", False : T "method"
http.setRequestHeader "X-A", "b" : T "header before open"
http.open "GET", "http://127.0.0.1:)vbs" + std::to_string(closedPort) + R"vbs(/", False
http.setRequestHeader "X-A", "b" & vbCrLf & "X-Injected: 1" : T "injection"
http.send : T "refused")vbs"))
      << host.ErrorSummary();
  const std::string out = host.Output();
  EXPECT_NE(out.find("unsent 8000000A The data necessary to complete this operation is not yet available."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("async 80004001 This HTTP object makes synchronous requests only"), std::string::npos) << out;
  EXPECT_NE(out.find("scheme 800C000D Only http and https URLs can be requested, not 'ftp://files.example.invalid/a'"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("method 5 The HTTP method 'TRACE' cannot be requested"), std::string::npos) << out;
  EXPECT_NE(out.find("header before open 80004005"), std::string::npos) << out;
  EXPECT_NE(out.find("injection 5 "), std::string::npos) << out;
  EXPECT_NE(out.find("refused 80072EFD The request to http://127.0.0.1:" + std::to_string(closedPort) + "/ failed: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Connection refused"), std::string::npos) << out;
}

TEST(HttpObject, TheStopEndsARequestToAServerThatNeverAnswers) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Silent());
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Sub Hook
  On Error Resume Next
  Set http = CreateObject("MSXML2.ServerXMLHTTP")
  http.open "POST", ")vbs" + server.Url("/slow") + R"vbs(", False
  http.send "waiting"
  Out "after"
End Sub)vbs"));
  std::thread stopper([&] {
    server.WaitForRequests(1, std::chrono::seconds(10));
    stop::RaiseStop();
  });
  EXPECT_FALSE(host.Call("Hook"));
  stopper.join();
  stop::LowerStopForTests();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, error::kAborted);
  EXPECT_EQ(host.errors[0].description, "The script was stopped: the service is stopping");
  EXPECT_EQ(host.Output(), "");
}

}  // namespace
}  // namespace velmora::script::testing
