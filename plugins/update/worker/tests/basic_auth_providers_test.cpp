// The providers that authenticate with Basic credentials in a header: ChangeIP, EasyDNS,
// ConstantTime, DnsPark and ZoneEdit. A settings record in, the request that reaches the
// loopback provider out; a reply body in, the status and message out.
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/worker/changeip_obj.h"
#include "plugins/update/worker/constanttime_obj.h"
#include "plugins/update/worker/dnspark_obj.h"
#include "plugins/update/worker/easydns_obj.h"
#include "testsupport/provider_server/provider_test_support.h"
#include "plugins/update/worker/zoneedit_obj.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/temp_root.h"

namespace velmora::update {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using testing::CreateFn;
using testing::MakeWorker;
using testing::ProviderReplies;
using testing::ProviderRequests;
using testing::ProviderServer;
using testing::ReplyCase;
using testing::RequestCase;
using testing::ScriptedResponse;
using Record = testing::RecordBuilder;

// The address every update is given; the expected URLs show it as 203.0.113.7.
constexpr const char* kAddress = testing::kTableAddress;
constexpr char kUserSecret[] = "Basic dXNlcjpzZWNyZXQ=";  // user:secret

// A loopback server given the ChangeIP and DnsPark update host names, for the tests that run those
// workers alongside ZoneEdit.
ProviderServer MakeServer() {
  return ProviderServer({std::string(kChangeIPUpdateHost), std::string(kDnsParkUpdateHost)});
}

// Each row gives a worker factory, a record built field by field, the exact URL the server must
// receive, and the Authorization header it must carry.
INSTANTIATE_TEST_SUITE_P(
    BasicAuth, ProviderRequests,
    ::testing::Values(
        RequestCase{"ChangeIPHostNameOverHttps", CreateChangeIPObj,
                    Record().U32(1).U32(1).Text("home.example.org").U32(0).Text("user").Text("secret"),
                    "https://nic.changeip.com/nic/update?myip=203.0.113.7&hostname=home.example.org&offline=NO",
                    kUserSecret},
        RequestCase{"ChangeIPSetOffline", CreateChangeIPObj,
                    Record().U32(0).U32(2).Text("12").U32(1).Text("user").Text("secret"),
                    "http://nic.changeip.com/nic/update?myip=203.0.113.7&set=12&offline=YES", kUserSecret},
        // Mode 0 has no host text in the record and sends neither key; an https flag of 2 is http.
        RequestCase{"ChangeIPNoHostMode", CreateChangeIPObj, Record().U32(2).U32(0).U32(0).Text("user").Text("secret"),
                    "http://nic.changeip.com/nic/update?myip=203.0.113.7&offline=NO", kUserSecret},
        // A mode above 2 has a host text but names no key for it.
        RequestCase{"ChangeIPUnknownHostMode", CreateChangeIPObj,
                    Record().U32(1).U32(3).Text("home.example.org").U32(0).Text("user").Text("secret"),
                    "https://nic.changeip.com/nic/update?myip=203.0.113.7&offline=NO", kUserSecret},
        RequestCase{
            "ChangeIPValuesAreEncoded", CreateChangeIPObj,
            Record().U32(0).U32(1).Text("a.example.org&offline=YES").U32(0).Text("me@example.org").Text("p:ss w&rd"),
            "http://nic.changeip.com/nic/update?myip=203.0.113.7&hostname=a.example.org%26offline%3DYES"
            "&offline=NO",
            "Basic bWVAZXhhbXBsZS5vcmc6cDpzcyB3JnJk"},
        RequestCase{"EasyDnsEveryField", CreateEasyDnsObj,
                    Record()
                        .TextZ("home.example.org")
                        .TextZ("12")
                        .TextZ("5")
                        .TextZ("user")
                        .TextZ("secret")
                        .U32(0)
                        .U32(1)
                        .U32(1)
                        .U32(0),
                    "http://members.easydns.com/dyn/dyndns.php?hostname=home.example.org&myip=203.0.113.7&tld=12"
                    "&mx=5&backmx=YES&wildcard=ON",
                    kUserSecret},
        // Offline sends 0.0.0.0 whatever the address; empty root domain and MX handler send no key.
        RequestCase{"EasyDnsOffline", CreateEasyDnsObj,
                    Record()
                        .TextZ("home.example.org")
                        .TextZ("")
                        .TextZ("")
                        .TextZ("user")
                        .TextZ("secret")
                        .U32(1)
                        .U32(0)
                        .U32(2)
                        .U32(0),
                    "http://members.easydns.com/dyn/dyndns.php?hostname=home.example.org&myip=0.0.0.0"
                    "&backmx=NO&wildcard=OFF",
                    kUserSecret},
        // The address is not sent: the provider takes the one the request comes from.
        RequestCase{"Constanttime", CreateConstanttimeObj, Record().TextZ("user").TextZ("secret"),
                    "http://www.constanttime.com/dyndns/update", kUserSecret},
        RequestCase{"DnsParkTwoHostsAsMailExchanger", CreateDnsParkObj,
                    Record().Hosts({"a.example.org", "b.example.org"}).U32(1).Text("10").Text("user").Text("secret"),
                    "https://control.dnspark.com/api/dynamic/update.php?hostname=a.example.org,b.example.org"
                    "&myip=203.0.113.7&mx=ON&mxpri=10",
                    kUserSecret},
        RequestCase{"DnsParkNoPriority", CreateDnsParkObj,
                    Record().Hosts({"a.example.org"}).U32(0).Text("").Text("user").Text("secret"),
                    "https://control.dnspark.com/api/dynamic/update.php?hostname=a.example.org&myip=203.0.113.7"
                    "&mx=OFF",
                    kUserSecret},
        RequestCase{"ZoneEditParked", CreateZoneEditObj,
                    Record().HostsZ({"a.example.org", "b c.example.org"}).TextZ("user").TextZ("secret").U32(0).U32(1),
                    "http://dynamic.zoneedit.com/auth/dynamic.html?host=a.example.org,b%20c.example.org"
                    "&dnsto=203.0.113.7&park=1",
                    kUserSecret},
        RequestCase{"ZoneEditOffline", CreateZoneEditObj,
                    Record().HostsZ({"a.example.org"}).TextZ("user").TextZ("secret").U32(1).U32(0),
                    "http://dynamic.zoneedit.com/auth/dynamic.html?host=a.example.org&dnsto=0.0.0.0", kUserSecret}),
    testing::RowName);

// The EasyDNS record byte for byte: texts count and store their terminating zero.
TEST(EasyDnsObj, ReadsTheStoredRecordLayout) {
  // Each text is a four-byte little-endian count that includes the terminating zero, then the
  // bytes, so "h.or" has a count of 5 and the empty root domain a count of 1 with a lone zero.
  // Each flag is a four-byte value.
  const std::vector<uint8_t> bytes = {
      0x05, 0x00, 0x00, 0x00, 'h',  '.',  'o',  'r', 0x00,  // host name
      0x01, 0x00, 0x00, 0x00, 0x00,                         // root domain ""
      0x02, 0x00, 0x00, 0x00, '5',  0x00,                   // MX handler "5"
      0x03, 0x00, 0x00, 0x00, 'm',  'e',  0x00,             // user
      0x03, 0x00, 0x00, 0x00, 'p',  'w',  0x00,             // password
      0x00, 0x00, 0x00, 0x00,                               // offline
      0x01, 0x00, 0x00, 0x00,                               // back MX
      0x00, 0x00, 0x00, 0x00,                               // wildcard
      0x00, 0x00, 0x00, 0x00,                               // affiliate
  };
  // A default server, reached by the worker through the proxy setting passed to RunUpdate.
  ProviderServer provider;
  // NOERROR followed by CRLF still matches, because only the first line is compared and it ends
  // before the CRLF.
  provider.Reply(ScriptedResponse::WithLength(200, "NOERROR\r\n"));
  auto worker = MakeWorker(CreateEasyDnsObj);
  // The raw bytes go in directly instead of a RecordBuilder, so the layout is checked exactly as
  // stored.
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &bytes, kAddress);
  EXPECT_EQ(outcome.status, kStatusOk);
  // The message is the host, " ::\t" and the matched line without its line end.
  EXPECT_EQ(outcome.message, "h.or ::\tNOERROR");
  ASSERT_EQ(provider.Requests().size(), 1u);
  // The empty root domain sends no "&tld=" key, and the affiliate flag of 0 adds nothing after the
  // wildcard key.
  EXPECT_EQ(provider.Requests()[0].url,
            "http://members.easydns.com/dyn/dyndns.php?hostname=h.or&myip=203.0.113.7&mx=5&backmx=YES&wildcard=OFF");
  // The header carries this record's user and password, not the table's shared ones.
  EXPECT_EQ(provider.Requests()[0].Header("Authorization"), "Basic bWU6cHc=");
}

// An affiliate account adds the installation's affiliate parameter, read from the registry.
class EasyDnsAffiliate : public ::testing::Test {
 protected:
  // Host, then an empty root domain and MX handler, user and password, then offline, back MX and
  // wildcard all 0, and the affiliate flag set to 1.
  static Record AffiliateRecord() {
    return Record()
        .TextZ("home.example.org")
        .TextZ("")
        .TextZ("")
        .TextZ("user")
        .TextZ("secret")
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(1);
  }
  // Creates the key if needed and writes the parameter. An ASSERT failing in this void helper
  // returns only from the helper, not from the test.
  void SetParameter(const std::string& value) {
    registry::Key key;
    ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, AffiliateKey(), key).ok());
    ASSERT_TRUE(key.SetString(kAffiliateValue, value).ok());
  }
  // A fresh worker for each run, fed the affiliate record, so nothing read in one run carries into
  // the next.
  testing::Outcome Run() {
    auto worker = MakeWorker(CreateEasyDnsObj);
    return testing::RunUpdate(worker, provider_.ProxySetting(), &record_.Bytes(), kAddress);
  }

  testing::TempMachineRoot root_;
  ProviderServer provider_;
  Record record_ = AffiliateRecord();
};

TEST_F(EasyDnsAffiliate, AddsTheParameterAsTheInstallationKeepsIt) {
  // "affiliate=" is 10 characters, so this parameter is exactly 127 long, the most
  // ReadAffiliateParameter accepts.
  const std::string longest = "affiliate=" + std::string(kMaxAffiliateLength - 10, 'x');
  for (const std::string& parameter : {std::string("affiliate=velmora"), longest}) {
    SetParameter(parameter);
    provider_.Reply(ScriptedResponse::WithLength(200, "NOERROR"));
    const auto outcome = Run();
    EXPECT_EQ(outcome.result, com::S_OK);
    EXPECT_EQ(outcome.status, kStatusOk);
    ASSERT_FALSE(provider_.Requests().empty());
    // The parameter follows the wildcard key after one "&", exactly as written in the registry,
    // with no encoding.
    EXPECT_EQ(provider_.Requests().back().url,
              "http://members.easydns.com/dyn/dyndns.php?hostname=home.example.org&myip=203.0.113.7"
              "&backmx=NO&wildcard=OFF&" +
                  parameter);
  }
  // The registry value is only read.
  registry::Key key;
  // Opening the key after both runs and finding only the one value name shows that the worker
  // wrote nothing beside it.
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::LocalMachine, AffiliateKey(), key).ok());
  std::vector<std::string> names;
  ASSERT_TRUE(key.ValueNames(names).ok());
  EXPECT_EQ(names, std::vector<std::string>{std::string(kAffiliateValue)});
}

TEST_F(EasyDnsAffiliate, WithoutAUsableParameterTheUpdateIsRefusedWithoutARequest) {
  // Checked after each registry change below. The server's request list stays empty across all
  // four cases, because the refusal comes before the exchange.
  const auto refused = [&](const char* why) {
    const auto outcome = Run();
    EXPECT_EQ(outcome.result, com::E_FAIL) << why;
    EXPECT_EQ(outcome.status, kStatusCritical) << why;
    EXPECT_EQ(outcome.message, kNoAffiliateMessage) << why;
    EXPECT_TRUE(provider_.Requests().empty()) << why;
  };
  refused("no key");
  registry::Key key;
  // The key now exists but has no value, and the read fails just as it does with no key.
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine, AffiliateKey(), key).ok());
  refused("no value");
  SetParameter("");
  refused("empty value");
  // 128 characters, one more than kMaxAffiliateLength.
  SetParameter(std::string(kMaxAffiliateLength + 1, 'x'));
  refused("longer than 127 characters");
}

// What each worker's InitData forgets.
TEST(BasicAuthProviders, InitDataForgetsWhatEachProviderSays) {
  ProviderServer provider = MakeServer();
  // ChangeIP's record: the https flag, host mode 1 with its host text, offline 0, then user and
  // password.
  const Record changeIp = Record().U32(1).U32(1).Text("h.example.org").U32(0).Text("u").Text("p");

  // ChangeIP: the message and the proxy go, the status and the template stay.
  provider.Reply(ScriptedResponse::WithLength(200, "<ResultText>locked</ResultText>"));
  auto worker = MakeWorker(CreateChangeIPObj);
  // "locked" is a Critical ChangeIP word, so the first run ends Critical with "locked" as its
  // message.
  ASSERT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &changeIp.Bytes(), kAddress).status, kStatusCritical);
  ASSERT_EQ(worker->InitData(), com::S_OK);
  auto report = testing::Report(worker);
  EXPECT_EQ(report.status, kStatusCritical);
  EXPECT_EQ(report.message, "");
  provider.Reply(ScriptedResponse::WithLength(200, "<ResultText>Wait</ResultText>"));
  // No record is passed, so the second update reuses the template kept from the first read, and
  // "Wait" gives OK.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress).status, kStatusOk);
  EXPECT_EQ(provider.Requests().size(), 2u);

  // DnsPark: the message, proxy, template and header go; the status stays.
  const Record dnsPark = Record().Hosts({"h.example.org"}).U32(0).Text("").Text("u").Text("p");
  // "nohost" is a Critical DnsPark word, so the first DnsPark run ends Critical.
  provider.Reply(ScriptedResponse::WithLength(200, "nohost"));
  worker = MakeWorker(CreateDnsParkObj);
  ASSERT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &dnsPark.Bytes(), kAddress).status, kStatusCritical);
  ASSERT_EQ(worker->InitData(), com::S_OK);
  report = testing::Report(worker);
  EXPECT_EQ(report.status, kStatusCritical);
  EXPECT_EQ(report.message, "");
  // With the template gone and no record, the update fails with Error. The request count is the
  // two ChangeIP requests plus the first DnsPark one, so this run sends none.
  report = testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress);
  EXPECT_EQ(report.result, com::E_FAIL);
  EXPECT_EQ(report.status, kStatusError);
  EXPECT_EQ(provider.Requests().size(), 3u);

  // ZoneEdit (as EasyDNS and ConstantTime): nothing.
  const Record zoneEdit = Record().HostsZ({"h.example.org"}).TextZ("u").TextZ("p").U32(0).U32(0);
  provider.Reply(ScriptedResponse::WithLength(200, "<ERROR CODE=\"708\">"));
  worker = MakeWorker(CreateZoneEditObj);
  // ZoneEdit's record has offline and park both 0, and the error tag makes the run Critical.
  ASSERT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &zoneEdit.Bytes(), kAddress).status, kStatusCritical);
  ASSERT_EQ(worker->InitData(), com::S_OK);
  report = testing::Report(worker);
  EXPECT_EQ(report.status, kStatusCritical);
  // The message from before InitData is still there, host entry included.
  EXPECT_EQ(report.message, "h.example.org ::\t<ERROR CODE=\"708\">");
}

TEST(BasicAuthProviders, WithoutARecord) {
  ProviderServer provider = MakeServer();
  // Template form: no URL, so no request.
  for (CreateFn create : {CreateChangeIPObj, CreateDnsParkObj}) {
    auto worker = MakeWorker(create);
    // A null record pointer: the worker has never read any settings.
    const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress);
    EXPECT_EQ(outcome.result, com::E_FAIL);
    EXPECT_EQ(outcome.status, kStatusError);
  }
  EXPECT_TRUE(provider.Requests().empty());
  // Field form: the URL is built from empty settings, with empty credentials.
  provider.Reply(ScriptedResponse::WithLength(200, "<SUCCESS>"));
  auto worker = MakeWorker(CreateZoneEditObj);
  // ZoneEdit builds its request from its fields at update time, so it sends one even with nothing
  // read.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  // With no record the host list is empty, giving "host=" with no value. The header is the bare
  // "Basic" with no credentials after it.
  EXPECT_EQ(provider.Requests()[0].url, "http://dynamic.zoneedit.com/auth/dynamic.html?host=&dnsto=203.0.113.7");
  EXPECT_TRUE(provider.Requests()[0].HasHeader("Authorization"));
  EXPECT_EQ(provider.Requests()[0].Header("Authorization"), "Basic");
}

// A record that ends early is refused whole: the worker acts as without a record.
TEST(BasicAuthProviders, ARecordThatEndsEarlyIsRefusedWhole) {
  ProviderServer provider = MakeServer();
  std::vector<uint8_t> changeIp = Record().U32(1).U32(1).Text("h.example.org").U32(0).Text("u").Text("p").Bytes();
  // One byte short of the last text is enough for ChangeIP to refuse the record.
  changeIp.pop_back();
  auto worker = MakeWorker(CreateChangeIPObj);
  // The refused record leaves the worker as one without a record: no template, E_FAIL and no
  // request.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &changeIp, kAddress).result, com::E_FAIL);
  EXPECT_TRUE(provider.Requests().empty());

  std::vector<uint8_t> easyDns =
      Record().TextZ("h.example.org").TextZ("1").TextZ("2").TextZ("u").TextZ("p").U32(1).U32(1).U32(1).U32(1).Bytes();
  // Two bytes off the last flag. EasyDNS then runs with empty settings, so the host is empty and
  // every flag is off, the affiliate flag included.
  easyDns.resize(easyDns.size() - 2);
  provider.Reply(ScriptedResponse::WithLength(200, "NOERROR"));
  worker = MakeWorker(CreateEasyDnsObj);
  // EasyDNS keeps fields rather than a template, so even after a refused record it sends a request
  // built from the empty settings.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &easyDns, kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url,
            "http://members.easydns.com/dyn/dyndns.php?hostname=&myip=203.0.113.7&backmx=NO&wildcard=OFF");
}

// ConstantTime reads the HTTP status code: the table below runs each through the real exchange.
struct StatusCodeCase {
  int httpStatus;
  std::string body;
  int16_t status;
  std::string message;
  // Left at S_OK for the rows that succeed; only a row that expects failure sets it.
  com::HRESULT result = com::S_OK;
};

class ConstanttimeStatusCodes : public ::testing::TestWithParam<StatusCodeCase> {};

// Each row runs the whole exchange against a server scripted with that status code and body.
TEST_P(ConstanttimeStatusCodes, DecideTheOutcome) {
  const StatusCodeCase& c = GetParam();
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(c.httpStatus, c.body));
  const auto record = Record().TextZ("user").TextZ("secret");
  auto worker = MakeWorker(CreateConstanttimeObj);
  // The record holds only a user and password; ConstantTime sends no address.
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.message, c.message);
}

// 200 gives the fixed success text, and 401 and 503 give fixed error texts. 404 reports the body
// as it came, with status Unknown.
INSTANTIATE_TEST_SUITE_P(Table, ConstanttimeStatusCodes,
                         ::testing::Values(StatusCodeCase{200, "ok\r\n", kStatusOk, "Success :)"},
                                           StatusCodeCase{401, "denied", kStatusCritical, "Authentication error"},
                                           StatusCodeCase{404, "Not here\r\n", kStatusUnknown, "Not here\r\n"},
                                           StatusCodeCase{503, "0201\r\n", kStatusCritical,
                                                          "Dynamic DNS updater is temporarily down for maintenance"},
                                           // An empty body is no reply, whatever the status code.
                                           StatusCodeCase{200, "", kStatusError, "the server's reply has no body",
                                                          com::E_FAIL}));

// Reply bodies of the family: each parser's status and message.
int16_t ChangeIP(std::string_view body, std::string& message) { return ChangeIPReplyParser().Parse(body, message); }
// Every EasyDNS row reports under the host "home.example.org".
int16_t EasyDns(std::string_view body, std::string& message) {
  return EasyDnsReplyParser().Parse(body, "home.example.org", message);
}
// These wrappers fix the HTTP status, so the rows feed only a body. Under 500 the first line's
// code is looked up, and under 404 the body is reported as it stands.
int16_t ConstanttimeServerError(std::string_view body, std::string& message) {
  return ConstanttimeReplyParser().Parse(500, body, message);
}
int16_t ConstanttimeNotFound(std::string_view body, std::string& message) {
  return ConstanttimeReplyParser().Parse(404, body, message);
}
// DnsPark joins the reported lines with ",", and the worst line decides the status.
int16_t DnsPark(std::string_view body, std::string& message) { return DnsParkReplyParser().Parse(body, message); }
// ZoneEdit rows pair the reply tags with two hosts in order, so each message has two host entries,
// the second empty when the reply has one tag.
int16_t ZoneEdit(std::string_view body, std::string& message) {
  return ZoneEditReplyParser().Parse(body, {"a.example.org", "b.example.org"}, message);
}

// Each row names a parser wrapper, a body, and the expected status and message. Rows sharing a
// name are told apart by their number.
INSTANTIATE_TEST_SUITE_P(
    BasicAuth, ProviderReplies,
    ::testing::Values(
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>Successful Update!</ResultText>", kStatusOk, "Successful Update!"},
        // Other letter case matches and is reported in the table's own letters.
        ReplyCase{"ChangeIP", ChangeIP, "<html>\r\n<ResultText>SUCCESSFUL update!</ResultText>\r\n</html>\r\n",
                  kStatusOk, "Successful Update!"},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>wait</ResultText>", kStatusOk, "Wait"},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>Blacklisted</ResultText>", kStatusCritical, "blacklisted"},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>locked</ResultText>", kStatusCritical, "locked"},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>Something else</ResultText>", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>Wait </ResultText>", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText></ResultText>", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "Successful Update!", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "<ResultText>Wait", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "</ResultText>Wait<ResultText>", kStatusUnknown, ""},
        ReplyCase{"ChangeIP", ChangeIP, "", kStatusError, ""},
        ReplyCase{"EasyDns", EasyDns, "NOERROR", kStatusOk, "home.example.org ::\tNOERROR"},
        ReplyCase{"EasyDns", EasyDns, "noerror\r\nsecond line", kStatusOk, "home.example.org ::\tnoerror"},
        ReplyCase{"EasyDns", EasyDns, "TOOSOON\n", kStatusCritical, "home.example.org ::\tTOOSOON"},
        ReplyCase{"EasyDns", EasyDns, "NOACCESS\r\n", kStatusCritical, "home.example.org ::\tNOACCESS"},
        ReplyCase{"EasyDns", EasyDns, "NOSERVICE", kStatusCritical, "home.example.org ::\tNOSERVICE"},
        ReplyCase{"EasyDns", EasyDns, "ILLEGAL INPUT\r\n", kStatusCritical, "home.example.org ::\tILLEGAL INPUT"},
        // Only the whole first line counts; an unknown one is not reported.
        ReplyCase{"EasyDns", EasyDns, "NOERROR 203.0.113.7", kStatusUnknown, "home.example.org ::\t"},
        ReplyCase{"EasyDns", EasyDns, "\r\nNOERROR", kStatusUnknown, "home.example.org ::\t"},
        ReplyCase{"EasyDns", EasyDns, "", kStatusError, ""},
        ReplyCase{"ConstanttimeServerError", ConstanttimeServerError, "0100", kStatusCritical,
                  "Unable to determine the client's IP address"},
        ReplyCase{"ConstanttimeServerError", ConstanttimeServerError, "0200\r\nstack trace", kStatusCritical,
                  "An internal error occurred"},
        ReplyCase{"ConstanttimeServerError", ConstanttimeServerError, "0301\n", kStatusCritical,
                  "User is a customer, but unable to find any domains associated with the user\u2019s account"},
        // An empty first line: the whole body is reported. An unknown code: nothing is.
        ReplyCase{"ConstanttimeServerError", ConstanttimeServerError, "\r\nInternal error", kStatusUnknown,
                  "\r\nInternal error"},
        ReplyCase{"ConstanttimeServerError", ConstanttimeServerError, "0999\r\n", kStatusUnknown, ""},
        ReplyCase{"ConstanttimeNotFound", ConstanttimeNotFound, "0201", kStatusUnknown, "0201"},
        ReplyCase{"DnsPark", DnsPark, "OK", kStatusOk, "OK"},
        // CRLF replies read like LF replies.
        ReplyCase{"DnsPark", DnsPark, "ok\r\n", kStatusOk, "ok"},
        ReplyCase{"DnsPark", DnsPark, "nochange\r\nnohost\r\n", kStatusCritical, "nochange,nohost"},
        ReplyCase{"DnsPark", DnsPark, "unauth\nok", kStatusCritical, "unauth,ok"},
        // Lines are compared whole.
        ReplyCase{"DnsPark", DnsPark, "ok 203.0.113.7", kStatusUnknown, "ok 203.0.113.7"},
        ReplyCase{"DnsPark", DnsPark, "", kStatusError, ""},
        ReplyCase{"ZoneEdit", ZoneEdit,
                  "<SUCCESS CODE=\"200\" TEXT=\"Update succeeded.\" ZONE=\"a.example.org\"><ERROR CODE=\"708\" "
                  "TEXT=\"Failed\" ZONE=\"b.example.org\">",
                  kStatusCritical,
                  "a.example.org ::\t<SUCCESS CODE=\"200\" TEXT=\"Update succeeded.\" ZONE=\"a.example.org\">\n"
                  "b.example.org ::\t<ERROR CODE=\"708\" TEXT=\"Failed\" ZONE=\"b.example.org\">"},
        // An error on the first host is never hidden by the second's success; the line ends between
        // the tags are layout.
        ReplyCase{"ZoneEdit", ZoneEdit, "<ERROR CODE=\"702\">\r\n<SUCCESS CODE=\"200\">\r\n", kStatusCritical,
                  "a.example.org ::\t<ERROR CODE=\"702\">\nb.example.org ::\t<SUCCESS CODE=\"200\">"},
        ReplyCase{"ZoneEdit", ZoneEdit, "<SUCCESS CODE=\"200\"><SUCCESS CODE=\"201\">", kStatusOk,
                  "a.example.org ::\t<SUCCESS CODE=\"200\">\nb.example.org ::\t<SUCCESS CODE=\"201\">"},
        // A tag naming SUCCESS is OK even when its text mentions an error.
        ReplyCase{"ZoneEdit", ZoneEdit, "<SUCCESS TEXT=\"no ERROR\">", kStatusOk,
                  "a.example.org ::\t<SUCCESS TEXT=\"no ERROR\">\nb.example.org ::\t"},
        // The words are found anywhere in the tag, also inside longer words; case counts.
        ReplyCase{"ZoneEdit", ZoneEdit, "<NOTICE UNSUCCESSFUL>", kStatusOk,
                  "a.example.org ::\t<NOTICE UNSUCCESSFUL>\nb.example.org ::\t"},
        ReplyCase{"ZoneEdit", ZoneEdit, "<ERRORS CODE=\"702\"><success CODE=\"200\">", kStatusCritical,
                  "a.example.org ::\t<ERRORS CODE=\"702\">\nb.example.org ::\t<success CODE=\"200\">"},
        ReplyCase{"ZoneEdit", ZoneEdit, "<NOTICE TEXT=\"nothing\">", kStatusUnknown,
                  "a.example.org ::\t<NOTICE TEXT=\"nothing\">\nb.example.org ::\t"},
        ReplyCase{"ZoneEdit", ZoneEdit, "", kStatusError, ""}),
    testing::NumberedRowName);

// Every DnsPark result word, as it stands, in capitals and CRLF-ended.
TEST(DnsParkReplies, EveryWordGivesItsStatus) {
  // The eight words and their statuses; only ok and nochange are OK.
  const std::pair<const char*, int16_t> dnsPark[] = {{"ok", kStatusOk},
                                                     {"nochange", kStatusOk},
                                                     {"nofqdn", kStatusCritical},
                                                     {"nohost", kStatusCritical},
                                                     {"abuse", kStatusCritical},
                                                     {"unauth", kStatusCritical},
                                                     {"blocked", kStatusCritical},
                                                     {"notdyn", kStatusCritical}};
  for (const auto& [word, status] : dnsPark) {
    std::string upper = word;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each word is tried as written, in capitals and with CRLF, so neither case nor line end may
    // change the status.
    for (const std::string& line : {std::string(word), upper, std::string(word) + "\r\n"}) {
      std::string message;
      // The message is not checked here; the reply table above covers it.
      EXPECT_EQ(DnsParkReplyParser().Parse(line, message), status) << line;
    }
  }
}

}  // namespace
}  // namespace velmora::update
