// The providers that carry the credentials in the update URL: RegFish, Sitelutions, DnsWidge and
// DnsMadeEasy. A settings record in, the request that reaches the loopback provider out; a reply
// body in, the status and message out.
#include <gtest/gtest.h>

#include "plugins/update/update_classes.h"
#include "plugins/update/worker/dnsmadeeasy_obj.h"
#include "plugins/update/worker/dnswidge_obj.h"
#include "plugins/update/worker/regfish_obj.h"
#include "plugins/update/worker/sitelutions_obj.h"
#include "testsupport/provider_server/provider_test_support.h"
#include "testsupport/provider_server/provider_server.h"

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

// Every update here is run with this address; the expected URLs show it as 203.0.113.7.
constexpr const char* kAddress = testing::kTableAddress;

// Built with the update hosts of RegFish, Sitelutions and DnsWidge, the three workers whose URLs
// these tests expect over https as well as http; DnsMadeEasy's expected URLs are http only.
ProviderServer MakeServer() {
  return ProviderServer(
      {std::string(kRegFishUpdateHost), std::string(kSitelutionsUpdateHost), std::string(kDnsWidgeUpdateHost)});
}

// Each row's record follows its worker's field order. RegFish has the host, then the
// authentication type (1 standard with user and password, 2 secure with a token, 0 neither), then
// three flags read as forcehost, MXgen and https: the first row's 1, 0, 1 gives forcehost=1,
// MXgen=0 over https, and the second's 0, 1, 0 gives forcehost=0, MXgen=1 over http. Sitelutions
// has ids, user, password, TTL (an empty one leaves out &ttl) and an https flag. DnsWidge has ids,
// user, password and a flag where 1 gave https and 2 http.
INSTANTIATE_TEST_SUITE_P(
    UrlCredentials, ProviderRequests,
    ::testing::Values(
        RequestCase{"RegFishStandardOverHttps", CreateRegFishObj,
                    Record().TextZ("home.example.org").U32(1).TextZ("user").TextZ("p@ss word").U32(1).U32(0).U32(1),
                    "https://dyndns.regfish.de/dyndns/2/?fqdn=home.example.org&ipv4=203.0.113.7&authtype=standard"
                    "&username=user&password=p%40ss%20word&forcehost=1&MXgen=0"},
        // The secure type sends the token and no user or password.
        RequestCase{"RegFishSecure", CreateRegFishObj,
                    Record().TextZ("home.example.org").U32(2).TextZ("123456").U32(0).U32(1).U32(0),
                    "http://dyndns.regfish.de/dyndns/2/?fqdn=home.example.org&ipv4=203.0.113.7&authtype=secure"
                    "&token=123456&forcehost=0&MXgen=1"},
        // Without an authentication type nothing but the two flags follows the path.
        RequestCase{"RegFishNoAuthentication", CreateRegFishObj,
                    Record().TextZ("home.example.org").U32(0).U32(0).U32(0).U32(1),
                    "https://dyndns.regfish.de/dyndns/2/&forcehost=0&MXgen=0"},
        RequestCase{"SitelutionsTwoIdsNoTtl", CreateSitelutionsObj,
                    Record().HostsZ({"1001", "1002"}).TextZ("user").TextZ("secret").TextZ("").U32(1),
                    "https://www.sitelutions.com/dnsup?user=user&pass=secret&id=1001,1002&ip=203.0.113.7"},
        RequestCase{"SitelutionsTtlOverHttp", CreateSitelutionsObj,
                    Record().HostsZ({"1001"}).TextZ("me@example.org").TextZ("a&b").TextZ("300").U32(0),
                    "http://www.sitelutions.com/dnsup?user=me%40example.org&pass=a%26b&id=1001&ip=203.0.113.7"
                    "&ttl=300"},
        RequestCase{"DnsWidgeThreeIds", CreateDnsWidge,
                    Record().HostsZ({"7", "8", "9"}).TextZ("user").TextZ("secret").U32(1),
                    "https://www.dnswidge.com/dynupd?user=user&pass=secret&ids=7,8,9&ip=203.0.113.7"},
        RequestCase{"DnsWidgeOverHttp", CreateDnsWidge, Record().HostsZ({"7"}).TextZ("user").TextZ("secret").U32(2),
                    "http://www.dnswidge.com/dynupd?user=user&pass=secret&ids=7&ip=203.0.113.7"},
        // The user and password arrive unchanged: every byte that is not unreserved is encoded.
        RequestCase{"DnsMadeEasy", CreateDnsMadeEasyObj,
                    Record().Text("my user@example.org").Text("p%ss/../\"#+x").Hosts({"1001", "1002"}),
                    "http://cp.dnsmadeeasy.com/servlet/updateip?username=my%20user%40example.org"
                    "&password=p%25ss%2F..%2F%22%23%2Bx&id=1001,1002&ip=203.0.113.7"}),
    testing::RowName);

// The DnsMadeEasy record byte for byte: texts without a terminating zero.
TEST(DnsMadeEasyObj, ReadsTheStoredRecordLayout) {
  // Each text is a u32 length and its bytes with no zero, and the id list is a u32 count followed
  // by such texts; the ids "1" and "23" are joined with a comma into id=1,23.
  const std::vector<uint8_t> bytes = {
      0x02, 0x00, 0x00, 0x00, 'm', 'e',  // user
      0x02, 0x00, 0x00, 0x00, 'p', 'w',  // password
      0x02, 0x00, 0x00, 0x00,            // two record ids
      0x01, 0x00, 0x00, 0x00, '1',       // "1"
      0x02, 0x00, 0x00, 0x00, '2', '3',  // "23"
  };
  ProviderServer provider;
  // The trailing "\r\n" of the reply is dropped from the message, and "success" gives OK.
  provider.Reply(ScriptedResponse::WithLength(200, "success\r\n"));
  auto worker = MakeWorker(CreateDnsMadeEasyObj);
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &bytes, kAddress);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "success");
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url,
            "http://cp.dnsmadeeasy.com/servlet/updateip?username=me&password=pw&id=1,23&ip=203.0.113.7");
}

// Without a record DnsMadeEasy refuses the update before sending anything, while the other three
// build their URL from empty settings and do send it.
TEST(UrlCredentialProviders, WithoutARecord) {
  ProviderServer provider = MakeServer();
  auto worker = MakeWorker(CreateDnsMadeEasyObj);
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress);
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_TRUE(provider.Requests().empty());

  // Field form: the URL is built from empty settings; Sitelutions and DnsWidge default to https.
  const std::pair<CreateFn, std::string> fieldForm[] = {
      {CreateRegFishObj, "http://dyndns.regfish.de/dyndns/2/&forcehost=0&MXgen=0"},
      {CreateSitelutionsObj, "https://www.sitelutions.com/dnsup?user=&pass=&id=&ip=203.0.113.7"},
      {CreateDnsWidge, "https://www.dnswidge.com/dynupd?user=&pass=&ids=&ip=203.0.113.7"}};
  // Each row uses a fresh worker, and Requests().back() is the request that row caused, since the
  // server keeps the earlier ones. RegFish falls back to http, as a zero https flag gave in the
  // request rows, and sends only the two zero flags after its path.
  for (const auto& [create, url] : fieldForm) {
    provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
    worker = MakeWorker(create);
    EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress).result, com::S_OK);
    ASSERT_FALSE(provider.Requests().empty());
    EXPECT_EQ(provider.Requests().back().url, url);
  }
}

// The RegFish record stops before its last flag and the Sitelutions record before its https flag.
// In each case the whole record is dropped, not just the missing field: the URL equals the
// empty-settings URL of the test above, with no host, user or ids, and the update still returns
// S_OK.
TEST(UrlCredentialProviders, ARecordThatEndsEarlyIsRefusedWhole) {
  ProviderServer provider = MakeServer();
  std::vector<uint8_t> regFish = Record().TextZ("h.example.org").U32(1).TextZ("u").TextZ("p").U32(1).U32(1).Bytes();
  provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
  auto worker = MakeWorker(CreateRegFishObj);
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &regFish, kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url, "http://dyndns.regfish.de/dyndns/2/&forcehost=0&MXgen=0");

  std::vector<uint8_t> sitelutions = Record().HostsZ({"1", "2"}).TextZ("u").TextZ("p").TextZ("60").Bytes();
  provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
  worker = MakeWorker(CreateSitelutionsObj);
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &sitelutions, kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 2u);
  EXPECT_EQ(provider.Requests()[1].url, "https://www.sitelutions.com/dnsup?user=&pass=&id=&ip=203.0.113.7");
}

// DnsMadeEasy's InitData makes a fresh worker again; the others' does nothing.
TEST(UrlCredentialProviders, InitData) {
  // DnsMadeEasy reads its texts without terminating zeros, so the record is built with Text and
  // Hosts; the reply "error-auth" gives Critical.
  ProviderServer provider = MakeServer();
  const Record dnsMadeEasy = Record().Text("u").Text("p").Hosts({"1"});
  provider.Reply(ScriptedResponse::WithLength(200, "error-auth"));
  auto worker = MakeWorker(CreateDnsMadeEasyObj);
  ASSERT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &dnsMadeEasy.Bytes(), kAddress).status,
            kStatusCritical);
  // After InitData the DnsMadeEasy worker reports Unknown with an empty message.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  auto report = testing::Report(worker);
  EXPECT_EQ(report.status, kStatusUnknown);
  EXPECT_EQ(report.message, "");
  // The earlier record is gone as well: a run with no record fails as on a fresh worker.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress).result, com::E_FAIL);
  // The failed run sent nothing, so the server still holds only the first request.
  EXPECT_EQ(provider.Requests().size(), 1u);

  // Secure type with the token "1" and all three flags zero, so this request goes over http.
  const Record regFish = Record().TextZ("h.example.org").U32(2).TextZ("1").U32(0).U32(0).U32(0);
  provider.Reply(ScriptedResponse::WithLength(200, "failed|412|bad token"));
  worker = MakeWorker(CreateRegFishObj);
  ASSERT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &regFish.Bytes(), kAddress).status, kStatusCritical);
  // RegFish's InitData leaves the last status and message as they were: Critical and the
  // host-prefixed reply.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  report = testing::Report(worker);
  EXPECT_EQ(report.status, kStatusCritical);
  EXPECT_EQ(report.message, "h.example.org ::\tfailed|412|bad token");
}

// Reply bodies of the family: each parser's status and message.
int16_t RegFish(std::string_view body, std::string& message) {
  // RegFish reports the whole body after its host and reads the code between the first two "|".
  // Codes 100 and 101 give OK, and 401, 412 and 415 give Critical. Code 400, " 100" with its
  // space, and a body with a single "|" give Unknown.
  return RegFishReplyParser().Parse(body, "home.example.org", message);
}
int16_t Sitelutions(std::string_view body, std::string& message) {
  // Reply lines pair with the ids in order, with "\r" dropped; an id without a line gets an empty
  // entry, as "NOAUTH" leaves for 1002. "unsuccessful" is Unknown here although DnsMadeEasy takes
  // it as OK.
  return SitelutionsReplyParser().Parse(body, {"1001", "1002"}, message);
}
int16_t DnsWidge(std::string_view body, std::string& message) {
  // The same pairing holds for the three ids. In the "maybe\n\nsuccess" row an unrecognised line
  // and an empty one beside a success leave the status OK, while any "failure" or "Not_Authorized"
  // line makes it Critical.
  return DnsWidgeReplyParser().Parse(body, {"7", "8", "9"}, message);
}
int16_t DnsMadeEasy(std::string_view body, std::string& message) {
  // With no ids the message is the body itself, with trailing line ends dropped and several lines
  // joined by commas, as in "success,error-auth", where the worst word, Critical, decides. Words
  // match with case, anywhere in a line: "ERROR" is Unknown and "errors" is Error.
  return DnsMadeEasyReplyParser().Parse(body, message);
}

// Several rows share a name, so NumberedRowName tells them apart by number. For every parser an
// empty body gives Error and an empty message.
INSTANTIATE_TEST_SUITE_P(
    UrlCredentials, ProviderReplies,
    ::testing::Values(
        ReplyCase{"RegFish", RegFish, "success|100|update succeeded!", kStatusOk,
                  "home.example.org ::\tsuccess|100|update succeeded!"},
        // The whole body is reported, line ends and all.
        ReplyCase{"RegFish", RegFish, "success|101|no change\r\n", kStatusOk,
                  "home.example.org ::\tsuccess|101|no change\r\n"},
        ReplyCase{"RegFish", RegFish, "failed|412|wrong token", kStatusCritical,
                  "home.example.org ::\tfailed|412|wrong token"},
        ReplyCase{"RegFish", RegFish, "|401|", kStatusCritical, "home.example.org ::\t|401|"},
        ReplyCase{"RegFish", RegFish, "failed|415|", kStatusCritical, "home.example.org ::\tfailed|415|"},
        // Without two "|" there is no code.
        ReplyCase{"RegFish", RegFish, "success|100", kStatusUnknown, "home.example.org ::\tsuccess|100"},
        ReplyCase{"RegFish", RegFish, "failed|400|unknown", kStatusUnknown, "home.example.org ::\tfailed|400|unknown"},
        ReplyCase{"RegFish", RegFish, "success| 100|", kStatusUnknown, "home.example.org ::\tsuccess| 100|"},
        ReplyCase{"RegFish", RegFish, "", kStatusError, ""},
        ReplyCase{"Sitelutions", Sitelutions, "success 1001\nsuccess 1002\n", kStatusOk,
                  "1001 ::\tsuccess 1001\n1002 ::\tsuccess 1002"},
        ReplyCase{"Sitelutions", Sitelutions, "success\r\nfailure\r\n", kStatusCritical,
                  "1001 ::\tsuccess\n1002 ::\tfailure"},
        ReplyCase{"Sitelutions", Sitelutions, "NOAUTH", kStatusCritical, "1001 ::\tNOAUTH\n1002 ::\t"},
        // "unsuccessful" is not "success".
        ReplyCase{"Sitelutions", Sitelutions, "unsuccessful\r\n", kStatusUnknown, "1001 ::\tunsuccessful\n1002 ::\t"},
        ReplyCase{"Sitelutions", Sitelutions, "", kStatusError, ""},
        ReplyCase{"DnsWidge", DnsWidge, "success\nfailure", kStatusCritical, "7 ::\tsuccess\n8 ::\tfailure\n9 ::\t"},
        ReplyCase{"DnsWidge", DnsWidge, "success 7\r\nsuccess 8\r\nsuccess 9\r\n", kStatusOk,
                  "7 ::\tsuccess 7\n8 ::\tsuccess 8\n9 ::\tsuccess 9"},
        ReplyCase{"DnsWidge", DnsWidge, "success\r\nNot_Authorized\r\nsuccess\r\n", kStatusCritical,
                  "7 ::\tsuccess\n8 ::\tNot_Authorized\n9 ::\tsuccess"},
        ReplyCase{"DnsWidge", DnsWidge, "maybe\n\nsuccess", kStatusOk, "7 ::\tmaybe\n8 ::\t\n9 ::\tsuccess"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "success", kStatusOk, "success"},
        // Found before "error-auth" and "error".
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-record-ip-same\r\n", kStatusOk, "error-record-ip-same"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-auth-voided", kStatusCritical, "error-auth-voided"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-auth-suspend\r\n", kStatusCritical, "error-auth-suspend"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-record-invalid", kStatusCritical, "error-record-invalid"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-record-auth", kStatusCritical, "error-record-auth"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error-system", kStatusCritical, "error-system"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "error: try later", kStatusError, "error: try later"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "ERROR", kStatusUnknown, "ERROR"},
        // A result word is found anywhere in the line, also inside a longer word.
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "unsuccessful", kStatusOk, "unsuccessful"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "result=error-auth.", kStatusCritical, "result=error-auth."},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "errors", kStatusError, "errors"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "success\r\nerror-auth\r\n", kStatusCritical, "success,error-auth"},
        ReplyCase{"DnsMadeEasy", DnsMadeEasy, "", kStatusError, ""}),
    testing::NumberedRowName);

}  // namespace
}  // namespace velmora::update
