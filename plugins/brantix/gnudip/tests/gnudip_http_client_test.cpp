// The GnuDIP HTTP client against a loopback GnuDIP server made by the test: the challenge page's
// meta values, the second request's query with the salted double MD5 (worked out independently
// of the code under test), the return code, and every way the exchange fails.
#include "plugins/brantix/gnudip/gnudip_http_client.h"

#include <gtest/gtest.h>

#include "testsupport/http_server/http_test_server.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::brantix {
namespace {

using testing::ReceivedRequest;
using testing::ScriptedResponse;

// The handler recognises requests by this path, whatever host or proxy stands in front of it.
constexpr char kPath[] = "/gnudip/cgi-bin/gdipupdt.cgi";
constexpr char kDigest[] = "b052621f269f60c64ca9fda631c22a7a";  // MD5(MD5("pa:ss w0rd") ".k4T9bQ2mZx")
// The sign holds "/", so the expected second query shows it percent-encoded as %2F.
constexpr char kChallenge[] =
    "<html><head>\n<meta name=\"salt\" content=\"k4T9bQ2mZx\">\n<meta name=\"time\" content=\"1700000000\">\n"
    "<meta name=\"sign\" content=\"a1b2/c3\">\n</head></html>\n";

// A reply page whose retc meta tag carries `retc` as given, including an empty value.
std::string Reply(const std::string& retc) {
  return "<html><head><meta name=\"retc\" content=\"" + retc + "\"></head></html>\n";
}

// The second request the server expects for a mode: its query, the proven password included.
std::string Query(const std::string& reqc) {
  // The values come in the order Run appends them. The password appears only as kDigest, and the
  // cases that need it add the address.
  return std::string("?salt=k4T9bQ2mZx&time=1700000000&sign=a1b2%2Fc3&user=home&domn=example.net&pass=") + kDigest +
         "&reqc=" + reqc;
}

// A GnuDIP server: the challenge for the bare URL, `retc` for exactly the expected second
// request, 404 for anything else.
testing::HttpTestServer::Handler GnuDipServer(const std::string& expectedQuery, const std::string& retc) {
  return [=](const ReceivedRequest& request) {
    // Cutting the target at kPath lets one handler serve both a bare path from a direct request
    // and a full URL that arrives through a proxy.
    const std::string path = request.target.substr(request.target.find(kPath));
    if (path == kPath) return ScriptedResponse::WithLength(200, kChallenge);
    // Only the exact expected query earns the reply. A wrong digest, order or encoding gets 404
    // and makes Run fail.
    if (path == kPath + expectedQuery) return ScriptedResponse::WithLength(200, Reply(retc));
    return ScriptedResponse::WithLength(404, "no such request: " + path);
  };
}

// The password holds ":" and a space. The address is set in every mode, though only an update
// sends it.
GnuDipRequest Request(uint32_t mode) { return {"home", "pa:ss w0rd", "example.net", "203.0.113.7", mode}; }

struct HttpCase {
  const char* name;
  uint32_t mode;
  std::string query;
  std::string retc;
  int result;
};

class GnuDipHttpExchange : public ::testing::TestWithParam<HttpCase> {};

TEST_P(GnuDipHttpExchange, SendsTheProvenRequestAndReadsTheReturnCode) {
  const HttpCase& c = GetParam();
  testing::HttpTestServer server;
  server.SetHandler(GnuDipServer(c.query, c.retc));
  GnuDipHttpClient client(server.Url(kPath));
  client.SetRequest(Request(c.mode));
  // 7 is no value Run can give, so a result left unwritten shows.
  int result = 7;
  EXPECT_TRUE(client.Run(result));
  EXPECT_EQ(result, c.result);
  // Exactly two requests: the challenge and the update.
  EXPECT_EQ(server.RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GnuDipHttpExchange,
    ::testing::Values(HttpCase{"UpdateAccepted", kGnuDipUpdate, Query("0") + "&addr=203.0.113.7", "0", kGnuDipAccepted},
                      HttpCase{"UpdateRefused", kGnuDipUpdate, Query("0") + "&addr=203.0.113.7", "1", kGnuDipRefused},
                      HttpCase{"UpdateCodeNotExact", kGnuDipUpdate, Query("0") + "&addr=203.0.113.7", "00",
                               kGnuDipRefused},
                      HttpCase{"OfflineAccepted", kGnuDipOffline, Query("1"), "2", kGnuDipAccepted},
                      HttpCase{"OfflineRefused", kGnuDipOffline, Query("1"), "0", kGnuDipRefused},
                      HttpCase{"ServerAddressAccepted", kGnuDipServerAddress, Query("2"), "0", kGnuDipAccepted}),
    [](const ::testing::TestParamInfo<HttpCase>& row) { return std::string(row.param.name); });

// Each failure names its cause.
TEST(GnuDipHttpClient, FailsWithoutAChallengeOrAReturnCode) {
  struct Case {
    const char* name;
    std::vector<ScriptedResponse> responses;
    std::string failure;
  };
  // In "salt unquoted before >" the salt's closing quote comes only after the tag's ">", so
  // ReadMetaContent rejects it. In "reply cut short" the header promises 99 body bytes, but only
  // the six of "<html>" arrive before the close.
  const std::vector<Case> cases = {
      {"challenge not found", {ScriptedResponse::WithLength(404, kChallenge)},
       "the challenge: the server answered with HTTP status 404"},
      {"no sign",
       {ScriptedResponse::WithLength(200, "<meta name=\"salt\" content=\"a\"><meta name=\"time\" content=\"1\">")},
       "the challenge page lacks its salt, time or sign"},
      {"salt unquoted before >",
       {ScriptedResponse::WithLength(200,
                                     "<meta name=\"salt\" content=\"abc><meta name=\"time\" content=\"1\">"
                                     "<meta name=\"sign\" content=\"s\">\"")},
       "the challenge page lacks its salt, time or sign"},
      {"reply not 200", {ScriptedResponse::WithLength(200, kChallenge), ScriptedResponse::WithLength(500, Reply("0"))},
       "the update: the server answered with HTTP status 500"},
      {"reply cut short",
       {ScriptedResponse::WithLength(200, kChallenge),
        ScriptedResponse::Raw("HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\n<html>")},
       "the update: the connection closed after 6 of 99 body bytes"},
      {"empty return code",
       {ScriptedResponse::WithLength(200, kChallenge), ScriptedResponse::WithLength(200, Reply(""))},
       "the update's reply page has no return code"},
      {"no return code", {ScriptedResponse::WithLength(200, kChallenge), ScriptedResponse::WithLength(200, "<html>")},
       "the update's reply page has no return code"},
  };
  for (const Case& c : cases) {
    testing::HttpTestServer server;
    // The responses are queued in order, one for each GET the client makes.
    for (const ScriptedResponse& response : c.responses) server.Enqueue(response);
    GnuDipHttpClient client(server.Url(kPath));
    client.SetRequest(Request(kGnuDipUpdate));
    int result = 7;
    EXPECT_FALSE(client.Run(result)) << c.name;
    EXPECT_EQ(result, kGnuDipFailed) << c.name;
    EXPECT_EQ(client.Failure(), c.failure) << c.name;
  }
}

TEST(GnuDipHttpClient, GoesThroughTheProxyWhenOneIsSet) {
  testing::ProviderServer provider;
  provider.SetHandler(GnuDipServer(Query("2"), "0"));
  // The client never reaches this host directly: both GETs must arrive at the proxy carrying the
  // full URL.
  GnuDipHttpClient client(std::string("http://gnudip.example.net") + kPath);
  client.SetProxy(*http::SplitProxySetting(provider.ProxySetting()));
  client.SetRequest(Request(kGnuDipServerAddress));
  int result = 7;
  EXPECT_TRUE(client.Run(result));
  EXPECT_EQ(result, kGnuDipAccepted);
  const auto requests = provider.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].url, std::string("http://gnudip.example.net") + kPath);
  // The second GET keeps the host and path and adds the server-address query.
  EXPECT_EQ(requests[1].url, std::string("http://gnudip.example.net") + kPath + Query("2"));
}

TEST(GnuDipHttpClient, ReadMetaContentFindsAValueOnlyInsideItsTag) {
  // The cases cover an empty value, the first of two tags with the same name, a quote after ">" or
  // no ">" at all, and spellings the exact marker does not match.
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"<meta name=\"salt\" content=\"abc\">", "salt", "abc"},
      {"<meta name=\"salt\" content=\"\">", "salt", ""},
      {"<meta name=\"x\" content=\"1\"><meta name=\"salt\" content=\"2\">", "salt", "2"},
      {"<meta name=\"salt\" content=\"a\"><meta name=\"salt\" content=\"b\">", "salt", "a"},
      {"<meta name=\"salt\" content=\"abc>\"", "salt", std::nullopt},
      {"<meta name=\"salt\" content=\"abc\"", "salt", std::nullopt},
      {"<meta name='salt' content='abc'>", "salt", std::nullopt},
      {"<meta name=\"salt\"  content=\"abc\">", "salt", std::nullopt},
  };
  for (const auto& [page, name, value] : cases) {
    EXPECT_EQ(GnuDipHttpClient::ReadMetaContent(page, name), value) << page;
  }
}

}  // namespace
}  // namespace velmora::brantix
