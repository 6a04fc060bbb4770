// The worker shape that every update provider shares, through a provider made for the test:
// its record is a URL template and a user and password (texts without zero), its replies are
// line replies whose first word "good" is OK and "refused" Critical.
#include "plugins/update/provider/provider_obj.h"

#include <gtest/gtest.h>

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/reply_formats.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::provider {
namespace {

using namespace std::chrono_literals;
using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using plugins::TextForm;
using testing::ProviderServer;
using testing::ScriptedResponse;

// The test provider's own interface, with a fixed IID so a test can reach it from the worker
// through As. The protected destructor keeps code from deleting it through an interface pointer.
struct ITestProviderObj : com::IUnknown {
  static constexpr com::Guid kIid = com::Guid::Literal("{6A1E3C52-0D0B-4F36-9C8E-1C2B0B7E5A11}");

 protected:
  ~ITestProviderObj() = default;
};

// Passed to the template as the provider's ID and expected back from GetID.
constexpr int32_t kTestId = 42;
// A first word of good is OK and refused is Critical. Any other first word leaves the line
// unclassified, which the ServerErrorWithBody row expects to end as Unknown.
constexpr ReplyWord kWords[] = {{"good", kStatusOk}, {"refused", kStatusCritical}};

// Fills only two hooks. ReadSettings turns the record into the URL template and an extra header
// line, and ParseReply turns a reply body into a status and message. Everything else the tests
// call (DoEntryPoint, SetProxy, SetData, the status getters) is inherited from
// TemplateProviderObj.
class TestProviderObj final : public TemplateProviderObj<ITestProviderObj, kTestId> {
 protected:
  // All three texts are read before either member is assigned. A record missing a text, or cut
  // inside one, returns false and changes neither member.
  bool ReadSettings(plugins::SettingsReader& record) override {
    std::string url, user, password;
    if (!record.Text(url, TextForm::WithoutZero) || !record.Text(user, TextForm::WithoutZero) ||
        !record.Text(password, TextForm::WithoutZero)) {
      return false;
    }
    urlTemplate_ = url;
    // The whole header line is built once per record. For user and secret, it carries Basic
    // dXNlcjpzZWNyZXQ=, which the request test checks.
    extraHeader_ = BasicAuthorizationHeader(user, password);
    return true;
  }
  int16_t ParseReply(const Reply& reply, std::string& message) const override {
    // Each line is classified by its first word, and ParseLineReply joins the lines with commas
    // and keeps the worst status.
    return ParseLineReply(reply.body, [](std::string_view line) { return ClassifyFirstWord(line, kWords); }, message);
  }
};

// Writes the texts in the order ReadSettings reads them: URL template, user, password. Each is
// written without a zero, matching the form ReadSettings asks for.
com::Variant Record(const std::string& url, const std::string& user = "user", const std::string& password = "secret") {
  plugins::SettingsWriter w;
  w.Text(url, TextForm::WithoutZero);
  w.Text(user, TextForm::WithoutZero);
  w.Text(password, TextForm::WithoutZero);
  return w.TakeVariant();
}

// The expected request URLs show ###IP### replaced by the address given to DoEntryPoint.
constexpr char kTemplate[] = "http://update.example.org/set?ip=###IP###";

// What one update leaves behind: the HRESULT of DoEntryPoint, and the status and message read back
// after it.
struct Outcome {
  com::HRESULT result;
  int16_t status;
  std::string message;
};

class ProviderObjTest : public ::testing::Test {
 protected:
  // Each test gets a fresh worker, so no settings, proxy or status carry over from another test.
  ProviderObjTest() { worker = com::ComPtr<plugins::IIPUpdate>::Adopt(Make()); }

  static plugins::IIPUpdate* Make() {
    void* out = nullptr;
    EXPECT_EQ(com::CreateComObject<TestProviderObj>(plugins::IIPUpdate::kIid, &out), com::S_OK);
    return static_cast<plugins::IIPUpdate*>(out);
  }

  // Runs one update, then reads the status and message the worker kept from it. The default
  // address is the one the first scripted reply echoes.
  Outcome Update(const std::string& address = "203.0.113.7") {
    Outcome o;
    o.result = worker->DoEntryPoint(address);
    EXPECT_EQ(worker->GetErrorStatus(&o.status), com::S_OK);
    EXPECT_EQ(worker->GetErrorMessage(&o.message), com::S_OK);
    return o;
  }

  // The scripted server stands in as the proxy through ProxySetting. Reply queues its answers, and
  // Requests lists what reached it.
  ProviderServer provider;
  com::ComPtr<plugins::IIPUpdate> worker;
};

TEST_F(ProviderObjTest, AFreshWorkerAnswersItsIdAndUnknownWithoutMessage) {
  int32_t id = 0;
  ASSERT_EQ(worker->GetID(&id), com::S_OK);
  EXPECT_EQ(id, kTestId);
  int16_t status = 0;
  ASSERT_EQ(worker->GetErrorStatus(&status), com::S_OK);
  EXPECT_EQ(status, kStatusUnknown);
  // Filled beforehand so the test sees the worker overwrite the text rather than leave it.
  std::string message = "left over";
  ASSERT_EQ(worker->GetErrorMessage(&message), com::S_OK);
  EXPECT_EQ(message, "");
  EXPECT_EQ(worker->GetErrorStatus(nullptr), com::E_POINTER);
  com::ComPtr<ITestProviderObj> own;
  // The worker also answers for the test provider's own interface, through the IID declared above.
  EXPECT_EQ(worker.As(own), com::S_OK);
}

TEST_F(ProviderObjTest, SendsTheAddressAndCredentialsAndParsesTheReply) {
  // The body ends in CRLF, yet the expected message has none, because the line split drops it.
  provider.Reply(ScriptedResponse::WithLength(200, "good 203.0.113.7\r\n"));
  worker->SetProxy(provider.ProxySetting());
  worker->SetData(Record(kTemplate));
  const Outcome o = Update();
  EXPECT_EQ(o.result, com::S_OK);
  EXPECT_EQ(o.status, kStatusOk);
  EXPECT_EQ(o.message, "good 203.0.113.7");
  ASSERT_EQ(provider.Requests().size(), 1u);
  const auto request = provider.Requests()[0];
  EXPECT_EQ(request.url, "http://update.example.org/set?ip=203.0.113.7");
  EXPECT_EQ(request.Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(request.Header("User-Agent"), testing::SystemUserAgent());
}

// The second update uses only its own reply, so it is OK and says good, with nothing of the first
// update's refused. Its URL is filled from the template again with the new address.
TEST_F(ProviderObjTest, ARepeatedUpdateStartsAFreshMessageFromTheSameTemplate) {
  provider.Reply(ScriptedResponse::WithLength(200, "refused"));
  provider.Reply(ScriptedResponse::WithLength(200, "good"));
  worker->SetProxy(provider.ProxySetting());
  worker->SetData(Record(kTemplate));
  EXPECT_EQ(Update("192.0.2.1").status, kStatusCritical);
  const Outcome second = Update("192.0.2.2");
  EXPECT_EQ(second.status, kStatusOk);
  EXPECT_EQ(second.message, "good");
  ASSERT_EQ(provider.Requests().size(), 2u);
  EXPECT_EQ(provider.Requests()[1].url, "http://update.example.org/set?ip=192.0.2.2");
}

// One row of the reply table: what the server sends, and the result, status and message the update
// must end in.
struct ReplyCase {
  const char* name;
  ScriptedResponse reply;
  com::HRESULT result;
  int16_t status;
  std::string message;
};

// Prints only the row name, so a failure names the row rather than dumping its fields.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.name); }

class ProviderReplies : public ProviderObjTest, public ::testing::WithParamInterface<ReplyCase> {};

// A reply the parser gets decides the status and the message; an exchange that failed is an
// error whose message says why, so that the log line names the cause.
TEST_P(ProviderReplies, GiveTheParsersStatusOrAnErrorWithItsCause) {
  provider.Reply(GetParam().reply);
  worker->SetProxy(provider.ProxySetting());
  worker->SetData(Record(kTemplate));
  const Outcome o = Update();
  EXPECT_EQ(o.result, GetParam().result);
  EXPECT_EQ(o.status, GetParam().status);
  EXPECT_EQ(o.message, GetParam().message);
}

// The HTTP status code does not decide anything: a 404 or 500 with a body goes to the parser like
// a 200. Only an exchange that yields no body is an error: an empty body, no status line, a cut
// connection, or a body over 1024 * 1024 = 1048576 bytes. A 100 Continue before the real reply is
// passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, ProviderReplies,
    ::testing::Values(
        // Any status with a body is parsed like any other body.
        ReplyCase{"NotFoundWithBody", ScriptedResponse::WithLength(404, "refused"), com::S_OK, kStatusCritical,
                  "refused"},
        ReplyCase{"ServerErrorWithBody", ScriptedResponse::WithLength(500, "oops"), com::S_OK, kStatusUnknown, "oops"},
        ReplyCase{"Chunked", ScriptedResponse::Chunked(200, {"go", "od"}), com::S_OK, kStatusOk, "good"},
        ReplyCase{"EmptyBody", ScriptedResponse::WithLength(200, ""), com::E_FAIL, kStatusError,
                  "the server's reply has no body"},
        ReplyCase{"NoStatusLine", ScriptedResponse::Raw("good\r\n"), com::E_FAIL, kStatusError,
                  "the reply has no valid status line"},
        ReplyCase{"CutShort", ScriptedResponse::Raw("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\ngood"),
                  com::E_FAIL, kStatusError, "the connection closed after 4 of 10 body bytes"},
        ReplyCase{"OverTheSizeLimit", ScriptedResponse::WithLength(200, std::string(1024 * 1024 + 1, 'g')),
                  com::E_FAIL, kStatusError, "the reply's body of 1048577 bytes exceeds the limit of 1048576 bytes"},
        ReplyCase{"ContinueThenReply", ScriptedResponse::Raw("HTTP/1.1 100 Continue\r\n\r\n"
                                                             "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ngood"),
                  com::S_OK, kStatusOk, "good"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// With no record set there is no URL to fill, so the update fails before any request reaches the
// server.
TEST_F(ProviderObjTest, WithoutSettingsTheUpdateFails) {
  worker->SetProxy(provider.ProxySetting());
  const Outcome o = Update();
  EXPECT_EQ(o.result, com::E_FAIL);
  EXPECT_EQ(o.status, kStatusError);
  EXPECT_NE(o.message.find("cannot request the URL"), std::string::npos) << o.message;
  EXPECT_EQ(provider.Requests().size(), 0u);
}

// SetData answers S_OK to an integer, to an array variant without data and to a cut record, yet
// none of them gives settings, so the update fails without a request. A whole record set
// afterwards is taken as usual.
TEST_F(ProviderObjTest, OnlyAWholeSettingsRecordIsTaken) {
  worker->SetProxy(provider.ProxySetting());
  EXPECT_EQ(worker->SetData(com::Variant::I4(7)), com::S_OK);
  com::Variant noArray;
  noArray.vt = com::VT_ARRAY;
  EXPECT_EQ(worker->SetData(noArray), com::S_OK);
  // A record that ends inside its last text.
  auto cut = Record(kTemplate);
  cut.array->data.resize(cut.array->data.size() - 2);
  EXPECT_EQ(worker->SetData(cut), com::S_OK);
  EXPECT_EQ(Update().result, com::E_FAIL);
  EXPECT_EQ(provider.Requests().size(), 0u);

  provider.Reply(ScriptedResponse::WithLength(200, "good"));
  worker->SetData(Record(kTemplate));
  EXPECT_EQ(Update().status, kStatusOk);
}

// text builds the proxy setting from the running server, whose port is known only once it runs.
// throughProxy says whether the request must reach that server.
struct ProxyCase {
  const char* name;
  std::string (*text)(const ProviderServer&);
  bool throughProxy;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.name); }

class ProviderProxy : public ProviderObjTest, public ::testing::WithParamInterface<ProxyCase> {};

// The URL names a host that does not exist: a request that does not go through the proxy fails
// (a host on this machine would be reached directly whatever the proxy).
TEST_P(ProviderProxy, RoutesOnlyThroughAUsableProxySetting) {
  provider.Reply(ScriptedResponse::WithLength(200, "good"));
  worker->SetProxy(GetParam().text(provider));
  worker->SetData(Record("http://update.invalid/set?ip=###IP###"));
  const Outcome o = Update();
  EXPECT_EQ(provider.Requests().size(), GetParam().throughProxy ? 1u : 0u);
  EXPECT_EQ(o.status, GetParam().throughProxy ? kStatusOk : kStatusError);
}

// ProxySetting has the form host:port, so this keeps what follows the first colon.
std::string PortOf(const ProviderServer& p) { return p.ProxySetting().substr(p.ProxySetting().find(':') + 1); }

// A setting without a colon, without a host, with port 0, or with a port past 16 bits is not used,
// so the request to the unknown host fails. 65536 plus the server's port would equal that port if
// cut to 16 bits, so that row shows the value is refused rather than wrapped. The NegativePort row
// still expects the request to go through the proxy.
INSTANTIATE_TEST_SUITE_P(
    Table, ProviderProxy,
    ::testing::Values(
        ProxyCase{"HostAndPort", [](const ProviderServer& p) { return p.ProxySetting(); }, true},
        ProxyCase{"NegativePort", [](const ProviderServer& p) { return "127.0.0.1:-" + PortOf(p); }, true},
        ProxyCase{"NoColon", [](const ProviderServer&) { return std::string("127.0.0.1"); }, false},
        ProxyCase{"NoHost", [](const ProviderServer& p) { return ":" + PortOf(p); }, false},
        ProxyCase{"PortZero", [](const ProviderServer&) { return std::string("127.0.0.1:0"); }, false},
        ProxyCase{"PortBeyond16Bits",
                  [](const ProviderServer& p) { return "127.0.0.1:" + std::to_string(65536 + std::stoi(PortOf(p))); },
                  false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// An empty text or a text without a colon, set after a usable proxy, leaves the proxy in place:
// the request for the unknown host still reaches the server and ends OK.
TEST_F(ProviderObjTest, AProxyOnceSetStaysWhenAnEmptyTextFollows) {
  provider.Reply(ScriptedResponse::WithLength(200, "good"));
  worker->SetProxy(provider.ProxySetting());
  worker->SetProxy("");
  worker->SetProxy("no colon");
  worker->SetData(Record("http://update.invalid/set?ip=###IP###"));
  EXPECT_EQ(Update().status, kStatusOk);
  EXPECT_EQ(provider.Requests().size(), 1u);
}

}  // namespace
}  // namespace velmora::provider
