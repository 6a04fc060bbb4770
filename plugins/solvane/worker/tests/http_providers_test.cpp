// The Solvane library's plain-HTTP providers: a settings record in, the request that reaches the
// loopback provider out; a reply body in, the status and message out. StaticCling's challenge
// and response against a loopback provider that hands out the challenge.
#include <gtest/gtest.h>

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/worker/blrf_obj.h"
#include "plugins/solvane/worker/dtdns_obj.h"
#include "plugins/solvane/worker/noip_obj.h"
#include "plugins/solvane/worker/rimu_obj.h"
#include "plugins/solvane/worker/staticcling_obj.h"
#include "plugins/solvane/worker/wwdns_obj.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::solvane {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using testing::MakeWorker;
using testing::ProviderReplies;
using testing::ProviderRequests;
using testing::ProviderServer;
using testing::ReplyCase;
using testing::RequestCase;
using testing::ScriptedResponse;
using Record = testing::RecordBuilder;

// The address given to RunUpdate in the fixture tests below, and the ip value their expected URLs
// end with.
constexpr const char* kAddress = testing::kTableAddress;

// Each row gives a name, the creation function, a settings record built field by field in stored
// order, and the full URL expected at the loopback provider. Special characters show up
// percent-encoded, for example "p w" becomes p%20w and "p&w" becomes p%26w. No-IP's and
// Rimuhosting's host entries arrive trimmed and joined with commas.
INSTANTIATE_TEST_SUITE_P(
    SolvaneHttp, ProviderRequests,
    ::testing::Values(
        // Texts without a terminating zero; every value percent-encoded.
        RequestCase{"BLRF", CreateBLRFObj, Record().Text("example.org").Text("0a1b2c").Text("p w"),
                    "http://www.blrf.net/update.php?user_domain=example.org&user_pass=p%20w&user_hash=0a1b2c"
                    "&ip_address=203.0.113.7"},
        RequestCase{"WorldWideDNS", CreateWWDNSObj,
                    Record().Text("me").Text("p&w").Text("example.org").Text("home").Text("A"),
                    "http://www.worldwidedns.net/api_dns_modify_dynamic.asp?NAME=me&PASSWORD=p%26w"
                    "&DOMAIN=example.org&S=home&T=A&D=203.0.113.7"},
        RequestCase{"DtDNS", CreateDtDNSObj, Record().Text("home.example.org").Text("pw"),
                    "http://www.dtdns.com/api/autodns.cfm?id=home.example.org&pw=pw&ip=203.0.113.7&client=Velmora"},
        RequestCase{"StaticClingPlain", CreateStaticClingObj, Record().Text("me").Text("p@ss word").U32(1),
                    "http://www.staticcling.org/update.html?login=me&pass=p%40ss%20word&ip=203.0.113.7"},
        // Lists with a zero after each text; each list only when it is not empty.
        RequestCase{"NoIPHostsAndGroups", CreateNoIPObj,
                    Record().HostsZ({"a.example.org", " b.example.org\n"}).HostsZ({"office"}).TextZ("me@x").TextZ("pw"),
                    "http://dynupdate.no-ip.com/dns?username=me%40x&password=pw&ip=203.0.113.7"
                    "&hostname=a.example.org,b.example.org&group=office"},
        RequestCase{"NoIPGroupOnly", CreateNoIPObj, Record().HostsZ({}).HostsZ({"g1", "g2"}).TextZ("me").TextZ("pw"),
                    "http://dynupdate.no-ip.com/dns?username=me&password=pw&ip=203.0.113.7&group=g1,g2"},
        RequestCase{"Rimuhosting", CreateRimuObj,
                    Record().HostsZ({"a.example.org", "b.example.org"}).TextZ("me").TextZ("pw"),
                    "http://rimuhosting.com/dns/dyndns.jsp?j_username=me&j_password=pw"
                    "&host=a.example.org,b.example.org&myip=203.0.113.7"}),
    testing::RowName);

// These adapters give every parser the same two-argument shape that ReplyCase takes.
int16_t Blrf(std::string_view body, std::string& message) { return BLRFReplyParser().Parse(body, message); }
int16_t Wwdns(std::string_view body, std::string& message) { return WWDNSReplyParser().Parse(body, message); }
// The fixed host here must match the " home.example.org: <...>" prefix expected in the DtDNS rows
// below.
int16_t DtDns(std::string_view body, std::string& message) {
  return DtDNSReplyParser().Parse(body, "home.example.org", message);
}
int16_t StaticCling(std::string_view body, std::string& message) {
  return StaticClingReplyParser().Parse(body, message);
}
int16_t NoIp(std::string_view body, std::string& message) { return NoIPReplyParser().Parse(body, message); }
int16_t Rimu(std::string_view body, std::string& message) { return RimuReplyParser().Parse(body, message); }

// Held as a std::string so the BLRF rows can use the header's constant as their expected message.
const std::string kUnreadable(kBlrfUnreadableReply);

// Each row gives provider, parser, body, expected status and expected message, and an empty body
// is Error with no message for every provider. Traces: DtDNS "Bad password" is OK because only
// whole listed sentences count. No-IP "a.example.org: 1" is Unknown because " 1" is not a whole
// code. Rimuhosting "OK: updated \r\n\r\n" trims to "OK: updated". StaticCling "Success" lacks the
// full stop and is Unknown. Provider names repeat across rows, and NumberedRowName names these
// rows in place of RowName.
INSTANTIATE_TEST_SUITE_P(
    SolvaneHttp, ProviderReplies,
    ::testing::Values(
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:0:STR_ERROR:Update done-->", kStatusOk,
                  "Error code: <0>; Error string: <Update done>."},
        ReplyCase{"BLRF", Blrf, "<html><!-- ERROR:1003:STR_ERROR:Bad hash-->\r\n</html>\r\n", kStatusCritical,
                  "Error code: <1003>; Error string: <Bad hash>."},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1001:x STR_ERROR:Same address-->", kStatusOk,
                  "Error code: <1001>; Error string: <Same address>."},
        // At the very start "ERROR:" is not the reply's code.
        ReplyCase{"BLRF", Blrf, "ERROR:1003:STR_ERROR:Bad hash-->", kStatusUnknown, kUnreadable},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR::STR_ERROR:text-->", kStatusUnknown, kUnreadable},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003:STR_ERROR:-->", kStatusUnknown, kUnreadable},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003:STR_ERROR:no end", kStatusUnknown, kUnreadable},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:1003 STR_ERROR:text-->", kStatusUnknown, kUnreadable},
        ReplyCase{"BLRF", Blrf, "<!-- ERROR:2000:STR_ERROR:Other-->", kStatusUnknown, ""},
        ReplyCase{"BLRF", Blrf, "", kStatusError, ""},
        ReplyCase{"WorldWideDNS", Wwdns, "211\r\n412\r\n", kStatusCritical,
                  "Name server #1 was updated and accepted your update\n"
                  "Name server #2 kicked an error on reload, contact support"},
        ReplyCase{"WorldWideDNS", Wwdns, "211\r\n212\r\n213\r\n", kStatusOk,
                  "Name server #1 was updated and accepted your update\n"
                  "Name server #2 was updated and accepted your update\n"
                  "Name server #3 was updated and accepted your update"},
        // Only ended lines count; unknown codes are passed over.
        ReplyCase{"WorldWideDNS", Wwdns, "211", kStatusUnknown, ""},
        ReplyCase{"WorldWideDNS", Wwdns, "200\r\n403\r\n405", kStatusCritical,
                  "Login ID and/or Password you supplied is not on file or does not match"},
        ReplyCase{"WorldWideDNS", Wwdns, " 211\r\n", kStatusUnknown, ""},
        ReplyCase{"WorldWideDNS", Wwdns, "", kStatusError, ""},
        ReplyCase{"DtDNS", DtDns, "Host home.example.org now points to 203.0.113.7.", kStatusOk,
                  " home.example.org: <Host home.example.org now points to 203.0.113.7.>"},
        ReplyCase{"DtDNS", DtDns, "Bad password", kStatusOk, " home.example.org: <Bad password>"},
        ReplyCase{"DtDNS", DtDns, "<b>No password was supplied.</b>\r\n", kStatusCritical,
                  " home.example.org: <<b>No password was supplied.</b>\r\n>"},
        ReplyCase{"DtDNS", DtDns, "Illegal character in IP.", kStatusCritical, " home.example.org: <Illegal character in IP.>"},
        ReplyCase{"DtDNS", DtDns, "", kStatusError, ""},
        ReplyCase{"StaticCling", StaticCling, "Success.*", kStatusOk, "Success.*"},
        ReplyCase{"StaticCling", StaticCling, "Bad password.\r\n", kStatusCritical, "Bad password.\r\n"},
        // The first sentence of the table decides, not the first in the body.
        ReplyCase{"StaticCling", StaticCling, "DB error. Success.", kStatusOk, "DB error. Success."},
        ReplyCase{"StaticCling", StaticCling, "Success", kStatusUnknown, ""},
        ReplyCase{"StaticCling", StaticCling, "", kStatusError, ""},
        ReplyCase{"NoIP", NoIp, "a.example.org:1\nb.example.org:5\n", kStatusCritical,
                  "a.example.org:DNS hostname update successful\n"
                  "b.example.org:To many updates sent. Updates are blocked until 1 hour passes since last status of 5 "
                  "returned."},
        // A name holding the digits of its code keeps them; CRLF lines read like LF lines.
        ReplyCase{"NoIP", NoIp, "host12.example.org:12\r\noffice:11\r\n", kStatusOk,
                  "host12.example.org:DNS group is current, no update performed.\n"
                  "office:DNS group update is successful"},
        // Lines without ":" and unknown codes are not shown; the last line needs no line feed.
        ReplyCase{"NoIP", NoIp, "welcome\na.example.org:42\nb.example.org:0", kStatusOk,
                  "b.example.org:IP address is current, no update performed"},
        ReplyCase{"NoIP", NoIp, "a.example.org:6", kStatusCritical,
                  "a.example.org:Account disabled due to violation of No-IP terms of service. Our terms of service "
                  "can be viewed at http://www.no-ip.com/legal/tos"},
        ReplyCase{"NoIP", NoIp, "a.example.org: 1\n", kStatusUnknown, ""},
        ReplyCase{"NoIP", NoIp, "", kStatusError, ""},
        ReplyCase{"Rimuhosting", Rimu, "OK: updated \r\n\r\n", kStatusOk, "OK: updated"},
        ReplyCase{"Rimuhosting", Rimu, "ERROR: bad login\n", kStatusCritical, "ERROR: bad login"},
        ReplyCase{"Rimuhosting", Rimu, "ok: lower case", kStatusUnknown, "ok: lower case"},
        ReplyCase{"Rimuhosting", Rimu, " \r\n", kStatusUnknown, ""},
        ReplyCase{"Rimuhosting", Rimu, "", kStatusError, ""}),
    testing::NumberedRowName);

// The loopback StaticCling host: the challenge page, then the update.
class StaticClingChallenge : public ::testing::Test {
 protected:
  // Scripts the loopback provider to serve challengePage for the challenge URL and "Success." for
  // any other request. Then it runs a fresh StaticCling worker with login "me", password "p@ss
  // word" and the given mode.
  testing::Outcome Update(const std::string& challengePage, uint32_t mode = kStaticClingChallenge) {
    provider_.SetHandler([challengePage](const testing::ReceivedRequest& request) {
      if (request.target == "http://www.staticcling.org/chal.html") {
        return ScriptedResponse::WithLength(200, challengePage);
      }
      return ScriptedResponse::WithLength(200, "Success.");
    });
    // A new worker and handler per call, but provider_ is shared, so the requests of repeated
    // calls in one test add up.
    auto worker = MakeWorker(CreateStaticClingObj);
    const Record record = Record().Text("me").Text("p@ss word").U32(mode);
    // The worker reaches the loopback provider through its proxy setting, and the handler above
    // matches the challenge request by its full URL.
    return testing::RunUpdate(worker, provider_.ProxySetting(), &record.Bytes(), kAddress);
  }

  ProviderServer provider_;
};

TEST_F(StaticClingChallenge, TheResponseStandsInForThePassword) {
  // The CRLFs around the challenge are stripped, so the update carries chal=c0ffee42.
  const auto outcome = Update("\r\nc0ffee42\r\n");
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "Success.");
  const auto requests = provider_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The challenge page is fetched before the update, and the password text itself appears in
  // neither URL.
  EXPECT_EQ(requests[0].url, "http://www.staticcling.org/chal.html");
  // md5("c0ffee42" + md5("p@ss word")): the password itself never leaves.
  EXPECT_EQ(requests[1].url,
            "http://www.staticcling.org/update.html?login=me&pass=0b0310b0692eac62894762389974e3e9&chal=c0ffee42"
            "&ip=203.0.113.7");
  // Checks the digest helper directly against the same value the worker sent as the pass
  // parameter.
  EXPECT_EQ(StaticClingResponse("c0ffee42", "p@ss word"), "0b0310b0692eac62894762389974e3e9");
}

TEST_F(StaticClingChallenge, WithoutAChallengeNoUpdateIsSent) {
  // Both a page of only line ends and an empty page leave an empty challenge. Each run fetches the
  // challenge page once and sends nothing after it.
  for (const std::string page : {"\n\n\r\n", ""}) {
    const auto outcome = Update(page);
    EXPECT_EQ(outcome.result, com::E_FAIL);
    EXPECT_EQ(outcome.status, kStatusError);
    EXPECT_EQ(outcome.message, "");
  }
  // Two requests in all, one per run, and both for the challenge page.
  for (const auto& request : provider_.Requests()) EXPECT_EQ(request.url, "http://www.staticcling.org/chal.html");
  EXPECT_EQ(provider_.Requests().size(), 2u);
}

TEST_F(StaticClingChallenge, AnUnknownModeSendsNothing) {
  // Mode 3 is neither plain (1) nor challenge (2), so Update returns before any fetch and the
  // provider sees no request.
  const auto outcome = Update("c0ffee42", 3);
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_TRUE(provider_.Requests().empty());
}

// A whole exchange with CRLF lines, and a failed one.
TEST(NoIPObj, ReportsTheCodesOfAWholeReply) {
  ProviderServer provider;
  // CRLF line ends are split like LF ones, and each line's code is looked up on its own.
  provider.Reply(ScriptedResponse::WithLength(200, "a.example.org:0\r\noffice:10\r\n"));
  auto worker = MakeWorker(CreateNoIPObj);
  const Record record = Record().HostsZ({"a.example.org"}).HostsZ({"office"}).TextZ("me").TextZ("pw");
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  // S_OK with Critical: the exchange completed, and code 10's Critical outranks code 0's OK.
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusCritical);
  EXPECT_EQ(outcome.message,
            "a.example.org:IP address is current, no update performed\noffice:Group supplied does not exist");

  // A 500 status with an empty body fails the exchange itself rather than reaching the parser.
  provider.Reply(ScriptedResponse::WithLength(500, ""));
  // The second run goes straight through DoEntryPoint without passing the record again, reusing
  // the settings from the first run.
  outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message, "the server's reply has no body");  // the earlier reply's codes are gone
}

TEST(SolvaneRecords, ARecordThatEndsEarlyIsRefusedWhole) {
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
  auto worker = MakeWorker(CreateWWDNSObj);
  // Four texts where the WorldWideDNS record needs five, since the record type is left out.
  const Record record = Record().Text("me").Text("pw").Text("example.org").Text("home");  // no record type
  // The short record is not read field by field: every field goes out empty and only the address
  // is filled, yet the call still returns S_OK.
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url,
            "http://www.worldwidedns.net/api_dns_modify_dynamic.asp?NAME=&PASSWORD=&DOMAIN=&S=&T=&D=203.0.113.7");
}

// The records as the views will write them, byte for byte: texts without their zero except in
// No-IP's and Rimuhosting's records.
TEST(SolvaneRecords, DescriptionsWriteAndReadTheStoredLayout) {
  // Mode 2 is the challenge mode. The stored layout is the login text, the password text and the
  // mode as a 32-bit value.
  const StaticClingSettings staticCling{"me", "pw", kStaticClingChallenge};
  // Writing must give exactly the bytes built by hand, and reading those bytes back must return an
  // equal record.
  EXPECT_EQ(plugins::WriteSettingsRecord(staticCling), Record().Text("me").Text("pw").U32(2).Bytes());
  EXPECT_EQ(plugins::ReadSettingsRecord<StaticClingSettings>(plugins::WriteSettingsRecord(staticCling)), staticCling);
  // No-IP's record is the host list, then the group list, then the user and password. Every text
  // in it is followed by a zero.
  const NoIpSettings noIp{{"a"}, {"g1", "g2"}, "me", "pw"};
  EXPECT_EQ(plugins::WriteSettingsRecord(noIp), Record().HostsZ({"a"}).HostsZ({"g1", "g2"}).TextZ("me").TextZ("pw").Bytes());
  EXPECT_EQ(plugins::ReadSettingsRecord<NoIpSettings>(plugins::WriteSettingsRecord(noIp)), noIp);
  // A Rimuhosting record with hosts and a user but no password reads as nullopt rather than as a
  // record with an empty password.
  EXPECT_EQ(plugins::ReadSettingsRecord<RimuSettings>(Record().HostsZ({"a"}).TextZ("me").Bytes()), std::nullopt);
}

}  // namespace
}  // namespace velmora::solvane
