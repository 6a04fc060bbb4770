// The GnuDIP providers as the service drives them: a settings record in, the request that a
// scripted GnuDIP server sees (with the salted double MD5 it checks, worked out independently of
// the code under test); the server's reply in, the status and message out.
#include "plugins/brantix/worker/gnudip_objs.h"

#include <gtest/gtest.h>

#include <functional>

#include "plugins/brantix/brantix_classes.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::brantix {
namespace {

using namespace std::chrono_literals;
using plugins::kStatusError;
using plugins::kStatusOk;
using testing::LineStep;
using testing::Outcome;
using testing::ScriptedLineServer;
using testing::ScriptedResponse;
using Record = testing::RecordBuilder;

// Short timeouts keep the cases where the server never answers from stalling the run.
constexpr provider::LineLimits kQuick{.maxLine = 99, .lineTimeout = 500ms, .sendTimeout = 500ms, .connectTimeout = 2s};
constexpr char kSalt[] = "0123456789";
constexpr char kDigest[] = "76ba80921209973991cd8099465a476f";  // MD5(MD5("pa:ss w0rd") ".0123456789")
constexpr char kAddress[] = "203.0.113.7";

// GenGnuDIP over HTTP needs a web server, so its tests build the worker themselves instead of
// going through Update.
enum class Kind { GnuDIP2, GenGnuDIPTcp };

// GenGnuDIP: user, domain, password (with zero), mode, connection, server, port, URL.
Record GenRecord(uint32_t mode, uint32_t connection, const std::string& server, uint16_t port, const std::string& url) {
  // The fields are written in the order the record is read, so reordering these calls shifts every
  // later field.
  return Record()
      .TextZ("home")
      .TextZ("example.net")
      .TextZ("pa:ss w0rd")
      .U32(mode)
      .U32(connection)
      .Text(server)
      .U16(port)
      .Text(url);
}

// One update by a fresh worker of `kind` whose GnuDIP server listens on 127.0.0.1:`port`.
Outcome Update(Kind kind, uint32_t mode, uint16_t port) {
  com::ComPtr<plugins::IIPUpdate> worker;
  Record record;
  if (kind == Kind::GnuDIP2) {
    // EXPECT_EQ is used here because gtest's ASSERT macros only work in functions returning void.
    EXPECT_EQ(CreateGnuDIP2ObjFor("127.0.0.1", port, kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
    // GnuDIP2's record holds just the three texts, and the mode passed in is not used for it.
    record.TextZ("home").TextZ("example.net").TextZ("pa:ss w0rd");
  } else {
    EXPECT_EQ(CreateGenGnuDIPObjWith(kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
    // Connection 0 selects TCP. The URL stays empty because the TCP branch reads only the server
    // and port.
    record = GenRecord(mode, 0, "127.0.0.1", port, "");
  }
  // The record must be set before DoEntryPoint, which runs the exchange with the settings the
  // worker then holds.
  EXPECT_EQ(worker->SetData(plugins::SettingsToVariant(record.Bytes())), com::S_OK);
  // Report collects the result together with the status and message the worker keeps after the
  // run.
  return testing::Report(worker, worker->DoEntryPoint(kAddress));
}

struct GnuDipRequestRow {
  const char* name;
  Kind kind;
  uint32_t mode;
  std::string line;  // the request line the server sees
};

class GnuDipRequests : public ::testing::TestWithParam<GnuDipRequestRow> {};

TEST_P(GnuDipRequests, CarryTheRecordsSettings) {
  const GnuDipRequestRow& row = GetParam();
  // The salt goes out with CRLF here, while the reply tests send it with a bare LF, so both line
  // endings are covered.
  ScriptedLineServer server({LineStep::Send(std::string(kSalt) + "\r\n"), LineStep::ExpectLine(row.line),
                             LineStep::Send("0\n"), LineStep::ExpectClose()});
  Update(row.kind, row.mode, server.port());
  ASSERT_TRUE(server.WaitDone(5s));
  // The streamed front() is evaluated only when the expectation fails, that is, only when
  // Problems() is not empty.
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
  EXPECT_EQ(server.Received(), std::vector<std::string>{row.line});
}

// User, digest and domain open every request line.
const std::string kProof = std::string("home:") + kDigest + ":example.net";

// The update mode adds ":0:" and the address. Modes 1 and 2 send their mode alone, even though the
// worker is handed kAddress. GnuDIP2 ignores the row's mode and always sends an update.
INSTANTIATE_TEST_SUITE_P(
    GnuDip, GnuDipRequests,
    ::testing::Values(GnuDipRequestRow{"GnuDIP2", Kind::GnuDIP2, 0, kProof + ":0:" + kAddress},
                      GnuDipRequestRow{"GenGnuDIPUpdate", Kind::GenGnuDIPTcp, 0, kProof + ":0:" + kAddress},
                      GnuDipRequestRow{"GenGnuDIPOffline", Kind::GenGnuDIPTcp, 1, kProof + ":1"},
                      GnuDipRequestRow{"GenGnuDIPServerAddress", Kind::GenGnuDIPTcp, 2, kProof + ":2"}),
    [](const ::testing::TestParamInfo<GnuDipRequestRow>& row) { return std::string(row.param.name); });

struct GnuDipReplyRow {
  const char* name;
  Kind kind;
  uint32_t mode;
  std::vector<LineStep> script;  // after the salt
  com::HRESULT result;
  int16_t status;
  std::string message;
};
// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const GnuDipReplyRow& row, std::ostream* os) { *os << row.name; }

class GnuDipReplies : public ::testing::TestWithParam<GnuDipReplyRow> {};

TEST_P(GnuDipReplies, GiveTheirStatusAndMessage) {
  const GnuDipReplyRow& row = GetParam();
  // Every script begins with the salt line, which the client must read before sending its request.
  std::vector<LineStep> script{LineStep::Send(std::string(kSalt) + "\n")};
  script.insert(script.end(), row.script.begin(), row.script.end());
  ScriptedLineServer server(script);
  const Outcome outcome = Update(row.kind, row.mode, server.port());
  EXPECT_EQ(outcome.result, row.result);
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(outcome.message, row.message);
  // Stop ends the server whether or not the client went through the whole script.
  server.Stop();
}

// Takes the request line by the pattern "*" and then sends the reply; the exact form of the line
// is checked in GnuDipRequests.
std::vector<LineStep> Answer(const std::string& reply) { return {LineStep::ExpectLine("*"), LineStep::Send(reply)}; }

// In a no-reply row the server reads the request and never answers, so the message is the client's
// own failure text. In offline mode, code 2 is success and 0 is a refusal. In server-address mode,
// text after the code is still accepted.
INSTANTIATE_TEST_SUITE_P(
    GnuDip, GnuDipReplies,
    ::testing::Values(
        GnuDipReplyRow{"GnuDIP2Accepted", Kind::GnuDIP2, 0, Answer("0\r\n"), com::S_OK, kStatusOk,
                       "Successful update!"},
        GnuDipReplyRow{"GnuDIP2Refused", Kind::GnuDIP2, 0, Answer("1\r\n"), com::E_FAIL, kStatusError,
                       "Invalid login! Verify your hostname and/or password!"},
        GnuDipReplyRow{"GnuDIP2NoReply", Kind::GnuDIP2, 0, {LineStep::ExpectLine("*")}, com::E_FAIL, kStatusError,
                       "no reply line from the server"},
        GnuDipReplyRow{"UpdateAccepted", Kind::GenGnuDIPTcp, 0, Answer("0\r\n"), com::S_OK, kStatusOk,
                       "Successfully updated to new IP address for home"},
        GnuDipReplyRow{"ServerAddressAccepted", Kind::GenGnuDIPTcp, 2, Answer("0 203.0.113.99\n"), com::S_OK, kStatusOk,
                       "Successfully updated to new IP address for home"},
        GnuDipReplyRow{"OfflineAccepted", Kind::GenGnuDIPTcp, 1, Answer("2\r\n"), com::S_OK, kStatusOk,
                       "Offline request successful for home"},
        GnuDipReplyRow{"OfflineRefused", Kind::GenGnuDIPTcp, 1, Answer("0\n"), com::E_FAIL, kStatusError,
                       "Invalid login attempt for home"},
        GnuDipReplyRow{"UpdateRefused", Kind::GenGnuDIPTcp, 0, Answer("1\n"), com::E_FAIL, kStatusError,
                       "Invalid login attempt for home"},
        GnuDipReplyRow{"NoReply", Kind::GenGnuDIPTcp, 0, {LineStep::ExpectLine("*")}, com::E_FAIL, kStatusError,
                       "no reply line from the server"}),
    [](const ::testing::TestParamInfo<GnuDipReplyRow>& row) { return std::string(row.param.name); });

// The challenge page and, for exactly the expected second request, the return code.
testing::HttpTestServer::Handler GnuDipHttpServer(const std::string& expectedQuery, const std::string& retc) {
  return [=](const testing::ReceivedRequest& request) {
    // The path is cut from the first "/gnudip/update" on. The same handler therefore works for a
    // direct request and for the full URL a proxy receives.
    const std::string path = request.target.substr(request.target.find("/gnudip/update"));
    if (path == "/gnudip/update") {
      // The first request, which has no query, gets the challenge: salt, time and sign. The client
      // must echo these back.
      return ScriptedResponse::WithLength(200, std::string("<meta name=\"salt\" content=\"") + kSalt +
                                                   "\"><meta name=\"time\" content=\"17\">"
                                                   "<meta name=\"sign\" content=\"sig\">");
    }
    // Only the exact expected query gets the return code; any other request gets 404.
    if (path == "/gnudip/update" + expectedQuery) {
      return ScriptedResponse::WithLength(200, "<meta name=\"retc\" content=\"" + retc + "\">");
    }
    return ScriptedResponse::WithLength(404, "unexpected");
  };
}

// The second request echoes salt, time and sign, sends the salted digest as pass and mode 0 as
// reqc, and ends with the address.
const std::string kHttpQuery = std::string("?salt=") + kSalt +
                               "&time=17&sign=sig&user=home&domn=example.net&pass=" + kDigest +
                               "&reqc=0&addr=" + kAddress;

TEST(GenGnuDIPObj, UpdatesOverHttpThroughTheProxy) {
  testing::ProviderServer provider;
  provider.SetHandler(GnuDipHttpServer(kHttpQuery, "0"));
  const auto worker = testing::MakeWorker(CreateGenGnuDIPObj);
  // Connection 1 selects HTTP. Server and port are left empty because the HTTP client takes only
  // the URL.
  const Record record = GenRecord(0, 1, "", 0, "http://gnudip.example.net/gnudip/update");
  const Outcome outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "Successfully updated to new IP address for home");
  const auto requests = provider.Requests();
  // Two requests are expected: the challenge and the update.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].url, "http://gnudip.example.net/gnudip/update" + kHttpQuery);
}

TEST(GenGnuDIPObj, AProxyWithoutHostIsIgnored) {
  testing::HttpTestServer server;
  server.SetHandler(GnuDipHttpServer(kHttpQuery, "1"));
  const auto worker = testing::MakeWorker(CreateGenGnuDIPObj);
  const Record record = GenRecord(0, 1, "", 0, server.Url("/gnudip/update"));
  // A proxy setting with only a port must not be used, so the worker reaches the test server
  // directly by its URL.
  const Outcome outcome = testing::RunUpdate(worker, ":8080", &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.status, kStatusError);
  // Return code 1 yields the refused-login text, which shows the update request got through.
  EXPECT_EQ(outcome.message, "Invalid login attempt for home") << "the server was reached directly";
  EXPECT_EQ(server.RequestCount(), 2u);
}

TEST(GenGnuDIPObj, AModeOrConnectionOutOfRangeSendsNothing) {
  // The server sends its salt, then expects the connection to close with no request.
  ScriptedLineServer server({LineStep::Send(std::string(kSalt) + "\n"), LineStep::ExpectClose()});
  // Mode 3 is out of range, and connection 2 is neither TCP nor HTTP.
  for (const auto& [mode, connection] : {std::pair<uint32_t, uint32_t>{3, 0}, {0, 2}}) {
    com::ComPtr<plugins::IIPUpdate> worker;
    ASSERT_EQ(CreateGenGnuDIPObjWith(kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
    const Record record = GenRecord(mode, connection, "127.0.0.1", server.port(), "http://127.0.0.1:1/");
    ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(record.Bytes())), com::S_OK);
    const Outcome outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
    EXPECT_EQ(outcome.result, com::E_FAIL);
    EXPECT_EQ(outcome.status, kStatusError);
    // Neither check sets a message, so the message stays empty.
    EXPECT_EQ(outcome.message, "");
  }
  server.Stop();
  // Both workers were pointed at the same server, and it received no line from either.
  EXPECT_TRUE(server.Received().empty());
}

// A user or domain that would break the request line: nothing reaches the server, and the
// message says why.
TEST(GnuDipWorkers, AUserOrDomainThatWouldBreakTheRequestLineSendsNothing) {
  struct Case {
    Kind kind;
    std::string user;
    std::string domain;
    std::string message;
  };
  // A CR LF in the user would split the request line, and a colon in the domain would add fields
  // to it.
  const Case cases[] = {
      {Kind::GnuDIP2, "home\r\nother", "example.net", "The user holds a carriage return; nothing was sent."},
      {Kind::GenGnuDIPTcp, "home\r\nother", "example.net", "The user holds a carriage return; nothing was sent."},
      {Kind::GenGnuDIPTcp, "home", "example.net:0:198.51.100.1", "The domain holds \":\"; nothing was sent."},
  };
  for (const Case& c : cases) {
    ScriptedLineServer server({LineStep::Send(std::string(kSalt) + "\n"), LineStep::ExpectLine("*"),
                               LineStep::Send("0\n")});
    com::ComPtr<plugins::IIPUpdate> worker;
    Record record;
    if (c.kind == Kind::GnuDIP2) {
      ASSERT_EQ(CreateGnuDIP2ObjFor("127.0.0.1", server.port(), kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()),
                com::S_OK);
      record.TextZ(c.user).TextZ(c.domain).TextZ("pa:ss w0rd");
    } else {
      ASSERT_EQ(CreateGenGnuDIPObjWith(kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
      record.TextZ(c.user).TextZ(c.domain).TextZ("pa:ss w0rd").U32(0).U32(0);  // mode 0 over TCP
      record.Text("127.0.0.1").U16(server.port()).Text("");
    }
    ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(record.Bytes())), com::S_OK);
    const Outcome outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
    EXPECT_EQ(outcome.result, com::E_FAIL) << c.message;
    EXPECT_EQ(outcome.status, kStatusError) << c.message;
    EXPECT_EQ(outcome.message, c.message);
    server.Stop();
    // The refusal happens before anything is sent, even though the server is scripted to accept
    // the request.
    EXPECT_TRUE(server.Received().empty()) << c.message;
  }
}

TEST(GnuDipWorkers, AnswerTheirIdsAndOnlyGenGnuDIPTakesAProxy) {
  // Each entry holds a factory, the id the worker must report, and the expected SetProxy result;
  // GnuDIP2 refuses any proxy with E_NOTIMPL.
  const std::tuple<testing::CreateFn, int32_t, com::HRESULT> workers[] = {
      {CreateGnuDIP2Obj, plugins::kGnuDIP2, com::E_NOTIMPL}, {CreateGenGnuDIPObj, plugins::kGenGnuDIP, com::S_OK}};
  for (const auto& [create, id, proxyResult] : workers) {
    const auto worker = testing::MakeWorker(create);
    int32_t answered = 0;
    EXPECT_EQ(worker->GetID(&answered), com::S_OK);
    EXPECT_EQ(answered, id);
    EXPECT_EQ(worker->SetProxy("proxy.example.org:8080"), proxyResult);
  }
}

}  // namespace
}  // namespace velmora::brantix
