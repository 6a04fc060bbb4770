/*
 * Runs Fetch end to end against HttpTestServer instances on this machine. Each test queues
 * scripted replies or sets a handler, makes one or more requests, and then checks both the
 * Response and the requests that each server recorded. The tests cover the request line and fields
 * sent, body framing, redirect rules for methods, bodies and credentials, forward proxies and
 * CONNECT tunnels, certificate checks, body limits, step and exchange deadlines, requests refused
 * before sending, connection and name failures, interim replies and stopping. Servers are declared
 * inside each test, and the stop test lowers the stop again before it ends.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/stop/stop_signal.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/http_server/test_certificates.h"

namespace velmora::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::ReceivedRequest;
using testing::ScopedCaTrust;
using testing::ScriptedResponse;
using testing::TestCertificateAuthority;

// The tests check only whether this Authorization field reaches a server, never what it holds.
constexpr char kAuthorization[] = "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n";

// Builds a GET for the URL, with an optional extra header line; every other Request field keeps
// its default.
Request Get(std::string url, std::string extraHeader = {}) {
  Request request;
  request.url = std::move(url);
  request.extraHeader = std::move(extraHeader);
  return request;
}

TEST(HttpClient, SendsAnHttp10RequestWithHostUserAgentAndTheExtraHeader) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::WithLength(200, "good 203.0.113.7", {{"X-Reply", "yes"}}));
  // The query's '&' and '=' must reach the server unchanged in the request target.
  const Response response = Fetch(Get(server.Url("/nic/update?hostname=a.example&myip=203.0.113.7"), kAuthorization));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "good 203.0.113.7");
  EXPECT_EQ(FindHeader(response.headers, "x-reply"), "yes");
  EXPECT_TRUE(response.error.empty());

  ASSERT_EQ(server.RequestCount(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "GET /nic/update?hostname=a.example&myip=203.0.113.7 HTTP/1.0");
  // Host carries the address and port that the URL names.
  EXPECT_EQ(request.Header("Host"), server.Address());
  EXPECT_EQ(request.Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  const std::string agent = request.Header("User-Agent");
  // Only the start of the agent line and an '@' inside it are checked.
  EXPECT_EQ(agent.rfind("Velmora/4.3.1 ", 0), 0u) << agent;
  EXPECT_NE(agent.find('@'), std::string::npos);
  // The three fields are Host, User-Agent and Authorization; a GET with no body sends no
  // Content-Length.
  EXPECT_EQ(request.headers.size(), 3u);  // nothing else is sent
}

// One row of the framing table: a name for the test, the reply the server sends, and the body
// Fetch must return.
struct Framing {
  const char* name;
  ScriptedResponse response;
  std::string body;
};

class BodyFraming : public ::testing::TestWithParam<Framing> {};

TEST_P(BodyFraming, DeliversTheWholeBody) {
  HttpTestServer server;
  server.Enqueue(GetParam().response);
  const Response response = Fetch(Get(server.Url("/")));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, GetParam().body);
}

// 102400 bytes, below the default maxBodyBytes of 1048576, so every framing must deliver it whole.
const std::string kLargeBody(100 * 1024, 'L');

// The Chunked row sends three chunks whose joined text is the expected body. The 404 row shows
// that an error status still completes and keeps its body.
INSTANTIATE_TEST_SUITE_P(
    Table, BodyFraming,
    ::testing::Values(Framing{"ContentLength", ScriptedResponse::WithLength(200, kLargeBody), kLargeBody},
                      Framing{"Chunked", ScriptedResponse::Chunked(200, {"Current IP Address: ", "203.0.113.7", kLargeBody}),
                              "Current IP Address: 203.0.113.7" + kLargeBody},
                      Framing{"CloseDelimited", ScriptedResponse::CloseDelimited(200, "nochg 203.0.113.7\n"),
                              "nochg 203.0.113.7\n"},
                      Framing{"ErrorStatusKeepsItsBody", ScriptedResponse::WithLength(404, "not here"), "not here"}),
    [](const ::testing::TestParamInfo<Framing>& param) { return std::string(param.param.name); });

TEST(HttpClient, HeadSendsHeadAndReadsNoBody) {
  HttpTestServer server;
  // The length describes the body a GET would get; a HEAD reply has none.
  server.Enqueue(ScriptedResponse::Raw("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"));
  Request request = Get(server.Url("/check"));
  request.method = "HEAD";
  // The Content-Length of 5 is not waited for: the reply ends with its header fields.
  const Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 204);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(server.Requests()[0].requestLine, "HEAD /check HTTP/1.0");
}

TEST(HttpClient, FollowsRedirectsOnTheSameHostWithTheExtraHeader) {
  HttpTestServer server;
  // Location "/moved/here" replaces the path. The next Location, "there?x=1", is relative and
  // resolves against /moved/here to /moved/there?x=1.
  server.Enqueue(ScriptedResponse::Redirect(301, "/moved/here"));
  server.Enqueue(ScriptedResponse::Redirect(307, "there?x=1"));
  server.Enqueue(ScriptedResponse::WithLength(200, "arrived"));
  const Response response = Fetch(Get(server.Url("/start"), kAuthorization));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "arrived");
  EXPECT_EQ(response.url, server.Url("/moved/there?x=1"));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/moved/here");
  EXPECT_EQ(requests[2].target, "/moved/there?x=1");
  // All three hops keep the host and scheme, so the extra header goes with each of them.
  for (const ReceivedRequest& request : requests) EXPECT_TRUE(request.HasHeader("Authorization"));
}

TEST(HttpClient, SendsTheMethodHeaderFieldsAndBodyAndReadsTheReason) {
  HttpTestServer server;
  // A reason phrase with a space inside is kept whole, from after the code to the end of the line.
  server.Enqueue(ScriptedResponse::Raw("HTTP/1.1 201 Created Here\r\nContent-Length: 2\r\n\r\nok"));
  Request request = Get(server.Url("/hooks/abc"));
  request.method = "PUT";
  request.headers = {{"Content-Type", "application/json"}, {"X-Trace", "t-1"}, {"User-Agent", "notifier/1"}};
  request.body = "{\"text\":\"caf\xC3\xA9\"}";
  const Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.reason, "Created Here");
  EXPECT_EQ(response.body, "ok");
  ASSERT_EQ(server.RequestCount(), 1u);
  const ReceivedRequest received = server.Requests()[0];
  EXPECT_EQ(received.requestLine, "PUT /hooks/abc HTTP/1.0");
  EXPECT_EQ(received.Header("Content-Type"), "application/json");
  EXPECT_EQ(received.Header("X-Trace"), "t-1");
  EXPECT_EQ(received.Header("Content-Length"), "16");  // é is two bytes
  EXPECT_EQ(received.body, *request.body);
  // The caller's User-Agent replaces the system's: one such field goes out.
  EXPECT_EQ(std::count_if(received.headers.begin(), received.headers.end(),
                          [](const auto& h) { return h.first == "User-Agent"; }),
            1);
  EXPECT_EQ(received.Header("User-Agent"), "notifier/1");
}

// A body that is present but empty still gets "Content-Length: 0", unlike a request with no body
// at all.
TEST(HttpClient, AnEmptyBodyIsSentWithItsLength) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::WithLength(204, ""));
  Request request = Get(server.Url("/"));
  request.method = "POST";
  request.body = std::string();
  ASSERT_TRUE(Fetch(request).completed);
  EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "0");
}

// One redirect case: the status, the method sent first, the method expected on the second request,
// and whether the body is sent again.
struct RedirectCase {
  const char* name;
  int status;
  const char* method;
  const char* expectedMethod;
  bool bodyAgain;
};

class RedirectedBodies : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectedBodies, FollowTheStatusRules) {
  const RedirectCase& c = GetParam();
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Redirect(c.status, "/next"));
  server.Enqueue(ScriptedResponse::WithLength(200, "done"));
  Request request = Get(server.Url("/first"));
  request.method = c.method;
  request.headers = {{"Content-Type", "text/plain"}};
  // Content-Type goes with the body: the second request carries it exactly when the body is sent
  // again.
  request.body = "payload";
  const Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "payload");
  EXPECT_EQ(requests[1].method, c.expectedMethod);
  EXPECT_EQ(requests[1].target, "/next");
  EXPECT_EQ(requests[1].body, c.bodyAgain ? "payload" : "");
  EXPECT_EQ(requests[1].HasHeader("Content-Length"), c.bodyAgain);
  EXPECT_EQ(requests[1].HasHeader("Content-Type"), c.bodyAgain);
}

// 303 turns PUT into GET. 301 and 302 do so after POST. 307 and 308 repeat both the method and the
// body.
INSTANTIATE_TEST_SUITE_P(
    Table, RedirectedBodies,
    ::testing::Values(RedirectCase{"SeeOtherBecomesGet", 303, "PUT", "GET", false},
                      RedirectCase{"FoundAfterPostBecomesGet", 302, "POST", "GET", false},
                      RedirectCase{"MovedAfterPostBecomesGet", 301, "POST", "GET", false},
                      RedirectCase{"TemporaryKeepsMethodAndBody", 307, "POST", "POST", true},
                      RedirectCase{"PermanentKeepsMethodAndBody", 308, "PUT", "PUT", true}),
    [](const ::testing::TestParamInfo<RedirectCase>& param) { return std::string(param.param.name); });

TEST(HttpClient, CredentialFieldsOfTheCallerGoToNoOtherHost) {
  HttpTestServer other;
  other.Enqueue(ScriptedResponse::WithLength(200, "elsewhere"));
  HttpTestServer server;
  // Naming the other server "localhost" makes its host differ from the first server's URL, so this
  // redirect counts as one to another host.
  server.Enqueue(ScriptedResponse::Redirect(307, other.Url("/landing", "localhost")));
  Request request = Get(server.Url("/"));
  request.headers = {{"Authorization", "Bearer token"}, {"Cookie", "a=b"}, {"X-Kept", "yes"}};
  ASSERT_TRUE(Fetch(request).completed);
  ASSERT_EQ(other.RequestCount(), 1u);
  const ReceivedRequest landed = other.Requests()[0];
  EXPECT_FALSE(landed.HasHeader("Authorization"));
  EXPECT_FALSE(landed.HasHeader("Cookie"));
  // A field outside the credential ones still reaches the other host.
  EXPECT_EQ(landed.Header("X-Kept"), "yes");
  // The host the caller named still receives the credential.
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Bearer token");
}

TEST(HttpClient, NeverSendsTheExtraHeaderToAnotherHost) {
  HttpTestServer other;
  other.Enqueue(ScriptedResponse::Redirect(302, "/back-on-other"));
  other.Enqueue(ScriptedResponse::WithLength(200, "other host"));
  HttpTestServer first;
  // 127.0.0.1 and localhost are the same machine, but not the same host name.
  first.Enqueue(ScriptedResponse::Redirect(302, other.Url("/elsewhere", "localhost")));
  const Response response = Fetch(Get(first.Url("/start"), kAuthorization));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "other host");
  ASSERT_EQ(first.RequestCount(), 1u);
  EXPECT_TRUE(first.Requests()[0].HasHeader("Authorization"));
  // Both requests to the other host lack the header. The second one lacks it too, although its
  // redirect stays on that host: once dropped, it is not restored.
  ASSERT_EQ(other.RequestCount(), 2u);
  for (const ReceivedRequest& request : other.Requests()) {
    EXPECT_FALSE(request.HasHeader("Authorization")) << request.requestLine;
    // Host follows the name in the URL, not the address reached.
    EXPECT_EQ(request.Header("Host"), "localhost:" + std::to_string(other.port()));
  }
}

TEST(HttpClient, KeepsTheExtraHeaderFromHttpUpToHttpsButNeverDown) {
  TestCertificateAuthority ca;
  ScopedCaTrust trust(ca);
  HttpTestServer secure(HttpTestServer::Options::Https(ca.Issue()));
  HttpTestServer plain;
  // The plain server answers in queue order: first the redirect up to https, then the page reached
  // after coming back down.
  plain.Enqueue(ScriptedResponse::Redirect(302, secure.Url("/secure", "localhost")));
  plain.Enqueue(ScriptedResponse::WithLength(200, "plain again"));
  secure.Enqueue(ScriptedResponse::Redirect(302, plain.Url("/downgraded", "localhost")));

  // Every URL here names "localhost", so only the scheme changes between hops. Going from http to
  // https keeps the header; going from https back to http drops it.
  const Response response = Fetch(Get(plain.Url("/start", "localhost"), kAuthorization));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "plain again");
  ASSERT_EQ(secure.RequestCount(), 1u);
  EXPECT_TRUE(secure.Requests()[0].HasHeader("Authorization"));
  ASSERT_EQ(plain.RequestCount(), 2u);
  EXPECT_TRUE(plain.Requests()[0].HasHeader("Authorization"));
  EXPECT_FALSE(plain.Requests()[1].HasHeader("Authorization"));
}

TEST(HttpClient, GivesUpOnEndlessOrUnusableRedirects) {
  HttpTestServer server;
  // The handler answers every request with the same redirect, so only the limit ends the loop.
  server.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::Redirect(302, "/again"); });
  Request request = Get(server.Url("/loop"));
  request.maxRedirects = 3;
  const Response loop = Fetch(request);
  EXPECT_FALSE(loop.completed);
  EXPECT_EQ(loop.failure, Failure::kReply);
  EXPECT_NE(loop.error.find("more than 3 redirects"), std::string::npos) << loop.error;
  // The first request plus three followed redirects; the fourth redirect is over the limit and is
  // not followed.
  EXPECT_EQ(server.RequestCount(), 4u);

  HttpTestServer ftp;
  // A Location with a scheme other than http or https cannot be followed, and the exchange fails.
  ftp.Enqueue(ScriptedResponse::Redirect(301, "ftp://files.example/ip.txt"));
  const Response unusable = Fetch(Get(ftp.Url("/")));
  EXPECT_FALSE(unusable.completed);
  EXPECT_NE(unusable.error.find("redirect"), std::string::npos) << unusable.error;
}

TEST(HttpClient, ARedirectWithoutLocationIsTheFinalReply) {
  HttpTestServer server;
  // A 3xx reply without Location is not followed; it is returned as the final reply, body
  // included.
  server.Enqueue(ScriptedResponse::WithLength(302, "no location"));
  const Response response = Fetch(Get(server.Url("/")));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.body, "no location");
}

TEST(HttpClient, PlainRequestsGoToTheProxyInAbsoluteForm) {
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  proxy.Enqueue(ScriptedResponse::WithLength(200, "Current IP Address: 198.51.100.20"));
  Request request = Get("http://checkip.example.net/", kAuthorization);
  request.proxy = ProxyServer{"127.0.0.1", proxy.port()};
  const Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "Current IP Address: 198.51.100.20");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  const ReceivedRequest seen = proxy.Requests()[0];
  // Absolute form puts the full URL in the request line, while Host still names the destination.
  EXPECT_EQ(seen.requestLine, "GET http://checkip.example.net/ HTTP/1.0");
  EXPECT_EQ(seen.Header("Host"), "checkip.example.net");
  EXPECT_TRUE(seen.HasHeader("Authorization"));  // the request itself carries it, as without a proxy
}

// This machine's loopback is reached directly, whatever the proxy: the proxy's own loopback is
// another machine's. Decided per hop: a redirect from a page behind the proxy to loopback goes
// direct, and one from loopback to another host goes through the proxy again.
TEST(HttpClient, LoopbackDestinationsNeverGoThroughTheProxy) {
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  proxy.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(200, "the proxy's page"); });
  HttpTestServer local;
  local.SetHandler([](const ReceivedRequest&) { return ScriptedResponse::WithLength(200, "this machine's page"); });
  // Both the numeric loopback address and the name localhost count as loopback.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    Request request = Get(local.Url("/hook", host));
    request.proxy = ProxyServer{"127.0.0.1", proxy.port()};
    const Response response = Fetch(request);
    ASSERT_TRUE(response.completed) << response.error;
    EXPECT_EQ(response.body, "this machine's page");
  }
  EXPECT_EQ(local.RequestCount(), 2u);
  // The proxy recorded no request, so both went direct.
  EXPECT_EQ(proxy.RequestCount(), 0u);

  HttpTestServer redirectingProxy(HttpTestServer::Options::ForwardProxy());
  // local.Url with no host argument gives a loopback URL, so the hop after this redirect skips the
  // proxy.
  redirectingProxy.Enqueue(ScriptedResponse::Redirect(302, local.Url("/after")));
  redirectingProxy.Enqueue(ScriptedResponse::WithLength(200, "outside again"));
  Request request = Get("http://pages.example.net/start");
  request.proxy = ProxyServer{"127.0.0.1", redirectingProxy.port()};
  Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "this machine's page");
  ASSERT_EQ(local.RequestCount(), 3u);
  // The origin form shows that the hop went direct; through the proxy the request line would carry
  // the absolute URL.
  EXPECT_EQ(local.Requests()[2].requestLine, "GET /after HTTP/1.0");

  // With the handler replaced, the next request to local is answered by a redirect out to a host
  // that is not loopback.
  local.SetHandler(
      [](const ReceivedRequest&) { return ScriptedResponse::Redirect(302, "http://pages.example.net/back"); });
  request.url = local.Url("/away");
  response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.body, "outside again");
  // The proxy's second request is the hop back out, and the proxy's second queued reply answers
  // it.
  ASSERT_EQ(redirectingProxy.RequestCount(), 2u);
  EXPECT_EQ(redirectingProxy.Requests()[1].requestLine, "GET http://pages.example.net/back HTTP/1.0");
}

TEST(HttpClient, HttpsGoesThroughAConnectTunnelThatNeverSeesTheCredentials) {
  TestCertificateAuthority ca;
  ScopedCaTrust trust(ca);
  // The certificate names members.example.org, the URL's host, so verification passes although the
  // tunnel ends at the loopback provider.
  HttpTestServer provider(HttpTestServer::Options::Https(ca.Issue({"members.example.org"})));
  provider.Enqueue(ScriptedResponse::Chunked(200, {"good ", "203.0.113.7"}));
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  // Routes the CONNECT target to the provider's port, so the tunnel reaches the HTTPS test server.
  proxy.RouteConnect("members.example.org:443", provider.port());

  Request request = Get("https://members.example.org/nic/update?myip=203.0.113.7", kAuthorization);
  // The proxy itself is named "localhost"; the destination is not loopback, so the proxy is used.
  request.proxy = ProxyServer{"localhost", proxy.port()};
  const Response response = Fetch(request);
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "good 203.0.113.7");

  ASSERT_EQ(proxy.RequestCount(), 1u);
  const ReceivedRequest connect = proxy.Requests()[0];
  EXPECT_EQ(connect.requestLine, "CONNECT members.example.org:443 HTTP/1.0");
  // The proxy sees only the CONNECT; the credential travels inside TLS in the tunnelled request.
  EXPECT_FALSE(connect.HasHeader("Authorization"));
  ASSERT_EQ(provider.RequestCount(), 1u);
  const ReceivedRequest inner = provider.Requests()[0];
  EXPECT_TRUE(inner.tls);
  EXPECT_EQ(inner.requestLine, "GET /nic/update?myip=203.0.113.7 HTTP/1.0");
  EXPECT_EQ(inner.Header("Host"), "members.example.org");
  // The URL gives no port, so Host carries the bare name.
  EXPECT_EQ(inner.Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST(HttpClient, ATunnelTheProxyRefusesFailsTheRequest) {
  // No route is set for the CONNECT target, so the proxy refuses the tunnel with status 403, as
  // the error text shows.
  HttpTestServer proxy(HttpTestServer::Options::ForwardProxy());
  Request request = Get("https://members.example.org/nic/update");
  request.proxy = ProxyServer{"127.0.0.1", proxy.port()};
  const Response response = Fetch(request);
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.failure, Failure::kProxy);
  EXPECT_NE(response.error.find("status 403"), std::string::npos) << response.error;
}

TEST(HttpClient, HttpsIsVerified) {
  TestCertificateAuthority ca;
  ScopedCaTrust trust(ca);
  HttpTestServer trusted(HttpTestServer::Options::Https(ca.Issue()));
  trusted.Enqueue(ScriptedResponse::WithLength(200, "secure"));
  const Response good = Fetch(Get(trusted.Url("/", "localhost")));
  ASSERT_TRUE(good.completed) << good.error;
  EXPECT_EQ(good.body, "secure");

  // A self-signed identity chains to no trusted authority, so the handshake fails before any
  // request is sent.
  HttpTestServer untrusted(HttpTestServer::Options::Https(testing::SelfSignedIdentity()));
  const Response bad = Fetch(Get(untrusted.Url("/", "localhost")));
  EXPECT_FALSE(bad.completed);
  EXPECT_EQ(bad.status, -1);
  EXPECT_EQ(bad.failure, Failure::kTls);
  EXPECT_NE(bad.error.find("certificate"), std::string::npos) << bad.error;
  EXPECT_EQ(untrusted.RequestCount(), 0u);
}

TEST(HttpClient, ATlsBodyCutShortWithoutCloseNotifyFails) {
  TestCertificateAuthority ca;
  ScopedCaTrust trust(ca);
  HttpTestServer server(HttpTestServer::Options::Https(ca.Issue()));
  ScriptedResponse cut = ScriptedResponse::CloseDelimited(200, "good 203.0.");
  // The server closes TLS without close-notify. For a body framed by the close, such an end cannot
  // be told apart from a cut, so the exchange fails although status 200 was read.
  cut.closeWithoutNotify = true;
  server.Enqueue(cut);
  const Response response = Fetch(Get(server.Url("/", "localhost")));
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(response.error.find("close-notify"), std::string::npos) << response.error;
}

TEST(HttpClient, BodiesOverTheCapFail) {
  const std::string big(5000, 'B');
  // The three framings fail at different points: Content-Length before any body byte, chunked at
  // the chunk-size line, and close-framed when a piece is appended. All three report the same
  // limit.
  for (const ScriptedResponse& reply : {ScriptedResponse::WithLength(200, big), ScriptedResponse::Chunked(200, {big}),
                                        ScriptedResponse::CloseDelimited(200, big)}) {
    HttpTestServer server;
    server.Enqueue(reply);
    Request request = Get(server.Url("/"));
    request.maxBodyBytes = 4096;
    const Response response = Fetch(request);
    EXPECT_FALSE(response.completed);
    EXPECT_EQ(response.failure, Failure::kReply);
    EXPECT_NE(response.error.find("limit of 4096"), std::string::npos) << response.error;
    // Appending is all or nothing, so whatever body was kept stays within the cap.
    EXPECT_LE(response.body.size(), 4096u);
  }
}

TEST(HttpClient, ASilentServerTimesOutAfterTheStepTimeout) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Silent());
  Request request = Get(server.Url("/"));
  // Only the step limit is shortened. The exchange limit stays at 60 s, so the deadline of the
  // receive step ends the wait.
  request.stepTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  const Response response = Fetch(request);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.failure, Failure::kTimeout);
  EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
  EXPECT_GE(waited, 300ms);
  // The upper bound shows that the wait ends near the step deadline.
  EXPECT_LT(waited, 5s);
}

TEST(HttpClient, TheWholeExchangeHasADeadlineToo) {
  HttpTestServer server;
  ScriptedResponse slow = ScriptedResponse::WithLength(200, "late");
  // The reply is held back 2 s. That is more than the 300 ms exchange limit but far less than the
  // 10 s step limit, so only the exchange deadline can end it.
  slow.delay = 2s;
  server.Enqueue(slow);
  Request request = Get(server.Url("/"));
  request.exchangeTimeout = 300ms;  // each step alone would wait 10 s
  const Response response = Fetch(request);
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.failure, Failure::kTimeout);
  EXPECT_NE(response.error.find("did not finish within 300 ms"), std::string::npos) << response.error;
}

TEST(HttpClient, UnusableRequestsAreRefusedBeforeAnythingIsSent) {
  HttpTestServer server;
  Request badMethod = Get(server.Url("/"));
  badMethod.method = "GET /other";
  Request connect = Get(server.Url("/"));
  connect.method = "CONNECT";
  Request injected = Get(server.Url("/"), "Authorization: Basic x\r\nX-Injected: yes\r\n");
  Request noName = Get(server.Url("/"), ": value");
  Request noProxyPort = Get(server.Url("/"));
  noProxyPort.proxy = ProxyServer{"127.0.0.1", 0};
  Request injectedField = Get(server.Url("/"));
  injectedField.headers = {{"X-Note", "a\r\nX-Injected: yes"}};
  Request badFieldName = Get(server.Url("/"));
  badFieldName.headers = {{"X Note", "a"}};
  Request ownField = Get(server.Url("/"));
  ownField.headers = {{"content-length", "5"}};
  // Each request must fail with kRequest. The cases are: a scheme other than http or https, text
  // that is no URL, a method holding a space and a path, the client's own CONNECT, an extra header
  // with a second line, a header line with no name, proxy port 0, a field value with a line break,
  // a field name with a space, and a client-owned field written in lower case.
  for (const Request& request : {Get("ftp://files.example/"), Get("not a url"), badMethod, connect, injected, noName,
                                 noProxyPort, injectedField, badFieldName, ownField}) {
    const Response response = Fetch(request);
    EXPECT_FALSE(response.completed);
    EXPECT_EQ(response.failure, Failure::kRequest);
    EXPECT_FALSE(response.error.empty());
  }
  // None of the requests reached the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpClient, UnreachableHostsFailWithTheSocketsReason) {
  uint16_t closedPort = 0;
  {
    // The listener's port is freed when the block ends, so connecting to it is refused.
    testing::SilentListener gone;
    closedPort = gone.port();
  }
  const Response response = Fetch(Get("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.status, -1);
  EXPECT_EQ(response.failure, Failure::kConnect);
  EXPECT_EQ(response.failureCode, ECONNREFUSED);
  EXPECT_NE(response.error.find("refused"), std::string::npos) << response.error;

  // The .invalid domain never resolves. Which EAI code comes back depends on the resolver, so two
  // values are accepted.
  const Response unknown = Fetch(Get("http://no-such-host.invalid/"));
  EXPECT_EQ(unknown.failure, Failure::kResolve);
  EXPECT_TRUE(unknown.failureCode == EAI_NONAME || unknown.failureCode == EAI_NODATA) << unknown.failureCode;

  Request viaProxy = Get("http://checkip.example.net/");
  // When the proxy is unreachable, the failure is kProxy, not kConnect, and the error names the
  // proxy.
  viaProxy.proxy = ProxyServer{"127.0.0.1", closedPort};
  const Response noProxy = Fetch(viaProxy);
  EXPECT_EQ(noProxy.failure, Failure::kProxy);
  EXPECT_NE(noProxy.error.find("proxy: "), std::string::npos) << noProxy.error;
}

// Interim replies ("100 Continue") before the final one are skipped; the final one decides.
TEST(HttpClient, InterimRepliesBeforeTheFinalOneAreSkipped) {
  HttpTestServer server;
  // Both replies arrive in one stream: the 100 and its blank line are dropped, and the 200 after
  // them is parsed.
  server.Enqueue(ScriptedResponse::Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ngood"));
  const Response response = Fetch(Get(server.Url("/")));
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.reason, "OK");
  EXPECT_EQ(response.body, "good");
}

// A stop of the process ends an exchange under way at once, whatever its time-outs, and a
// request made while stopping fails at once.
TEST(HttpClient, AStopEndsTheExchange) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::Silent());
  // The stop comes 300 ms into a wait that would last 10 s, so only the stop can end it that soon.
  std::thread stopper([] {
    std::this_thread::sleep_for(300ms);
    stop::RaiseStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const Response response = Fetch(Get(server.Url("/")));
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.failure, Failure::kStopped);
  EXPECT_NE(response.error.find("the service is stopping"), std::string::npos) << response.error;
  EXPECT_LT(waited, 5s);  // the step alone would wait 10 s

  server.Enqueue(ScriptedResponse::WithLength(200, "late"));
  const Response next = Fetch(Get(server.Url("/")));
  // The stop stays raised until here, so the second Fetch runs while stopping. Lowering it
  // afterwards keeps the stop from reaching later tests.
  stop::LowerStopForTests();
  EXPECT_EQ(next.failure, Failure::kStopped);
}

TEST(HttpClient, TheNetworkClientIsTheClientInterface) {
  HttpTestServer server;
  server.Enqueue(ScriptedResponse::WithLength(200, "via interface"));
  NetworkClient network;
  Client& client = network;
  // Fetch is called through a Client reference, so NetworkClient's override is reached by virtual
  // dispatch.
  EXPECT_EQ(client.Fetch(Get(server.Url("/"))).body, "via interface");
}

}  // namespace
}  // namespace velmora::http
