// The Brantix library's plain-HTTP providers: a settings record in, the request that reaches the
// loopback provider out; a reply body in, the status and message out.
#include <gtest/gtest.h>

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/brantix/worker/dipdns_obj.h"
#include "plugins/brantix/worker/dnsexit_obj.h"
#include "plugins/brantix/worker/dyfi_obj.h"
#include "plugins/brantix/worker/dynam_obj.h"
#include "plugins/brantix/worker/dynup_obj.h"
#include "plugins/brantix/worker/eurodyndns_obj.h"
#include "plugins/update/provider/basic_credentials.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::brantix {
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

constexpr const char* kAddress = testing::kTableAddress;

std::string Basic(const std::string& user, const std::string& password) {
  return "Basic " + provider::BasicCredentials(user, password);
}

INSTANTIATE_TEST_SUITE_P(
    BrantixHttp, ProviderRequests,
    ::testing::Values(
        // Every value is percent-encoded, so none can add a query key.
        RequestCase{"Dynam", CreateDynamObj, Record().TextZ("home.example.org").TextZ("me@x").TextZ("a&b=c"),
                    "http://www.dynam.ac/update.php?host=home.example.org&login=me%40x&pass=a%26b%3Dc"
                    "&rmthost=203.0.113.7"},
        RequestCase{"DnsExit", CreateDnsExit, Record().TextZ("home.example.org").TextZ("me").TextZ("###IP###"),
                    "http://www.dnsexit.com/RemoteUpdate.sv?login=me&password=%23%23%23IP%23%23%23"
                    "&host=home.example.org&myip=203.0.113.7"},
        // The address is not sent.
        RequestCase{"Dynup", CreateDynupObj, Record().TextZ("home.example.org").TextZ("pw"),
                    "http://www.dynup.net/update/java.php3?hostname=home.example.org&password=pw"},
        // Hosts lose white space at their ends and are joined by ",".
        RequestCase{"EuroDynDnsTwoHosts", CreateEuroDynDnsObj,
                    Record().HostsZ({" a.example.org\t", "b.example.org\r\n"}).TextZ("me").TextZ("pw"),
                    "http://update.eurodyndns.org/update/?hostname=a.example.org,b.example.org&myip=203.0.113.7",
                    Basic("me", "pw")},
        RequestCase{"DipDNS", CreateDipDNSObj, Record().HostsZ({"a.example.org", "b.example.org"}).TextZ("k/ey"),
                    "http://www.dipdns.com/dynamic/upd.php?key=k%2Fey&host=a.example.org,b.example.org"
                    "&ip=203.0.113.7"},
        // Through a proxy DyFi asks for port 8180; the address is not sent.
        RequestCase{"DyFi", CreateDyFi, Record().HostsZ({"a.example.org"}).TextZ("me").TextZ("pw").U32(0),
                    "http://www.dy.fi:8180/nic/update?hostname=a.example.org", Basic("me", "pw")},
        RequestCase{"DyFiOffline", CreateDyFi,
                    Record().HostsZ({"a.example.org", "b.example.org"}).TextZ("me").TextZ("pw").U32(1),
                    "http://www.dy.fi:8180/nic/update?hostname=a.example.org,b.example.org&offline=yes",
                    Basic("me", "pw")},
        // Only the value 1 sets a flag.
        RequestCase{"DyFiFlagTwo", CreateDyFi, Record().HostsZ({"a.example.org"}).TextZ("me").TextZ("pw").U32(2),
                    "http://www.dy.fi:8180/nic/update?hostname=a.example.org", Basic("me", "pw")}),
    testing::RowName);

int16_t Dynam(std::string_view body, std::string& message) {
  return DynamReplyParser().Parse(body, "home.example.org", message);
}
int16_t Dynup(std::string_view body, std::string& message) {
  return DynupReplyParser().Parse(body, "home.example.org", message);
}
int16_t DnsExit(std::string_view body, std::string& message) {
  return DnsExitReplyParser().Parse(body, "home.example.org", message);
}
int16_t DipDns1(std::string_view body, std::string& message) { return DipDNSReplyParser().Parse(body, 1, message); }
int16_t DipDns3(std::string_view body, std::string& message) { return DipDNSReplyParser().Parse(body, 3, message); }
int16_t EuroDynDns(std::string_view body, std::string& message) {
  return EuroDynDnsReplyParser().Parse(body, {"a.example.org", " b.example.org "}, message);
}
int16_t EuroDynDnsNoHosts(std::string_view body, std::string& message) {
  return EuroDynDnsReplyParser().Parse(body, {}, message);
}
int16_t DyFi(std::string_view body, std::string& message) {
  return DyFiReplyParser().Parse(body, {"a.example.org", "b.example.org"}, message);
}

INSTANTIATE_TEST_SUITE_P(
    BrantixHttp, ProviderReplies,
    ::testing::Values(
        // The tags go from the message; the words are read in the reply as it came.
        ReplyCase{"Dynam", Dynam, "Update<br>done", kStatusOk, "home.example.org ::\tUpdatedone"},
        ReplyCase{"Dynam", Dynam, "Update<br>Error: bad login\r\n", kStatusCritical,
                  "home.example.org ::\tUpdateError: bad login\r\n"},
        ReplyCase{"Dynam", Dynam, "Duplicate request", kStatusCritical, "home.example.org ::\tDuplicate request"},
        ReplyCase{"Dynam", Dynam, "Nothing to do", kStatusUnknown, "home.example.org ::\tNothing to do"},
        // The texts are found anywhere, also inside longer words, and tested in the order
        // "Error", "Duplicate", "Update"; case counts.
        ReplyCase{"Dynam", Dynam, "ErrorCode=3 Update", kStatusCritical, "home.example.org ::\tErrorCode=3 Update"},
        ReplyCase{"Dynam", Dynam, "Errors found", kStatusCritical, "home.example.org ::\tErrors found"},
        ReplyCase{"Dynam", Dynam, "Hostname Updated", kStatusOk, "home.example.org ::\tHostname Updated"},
        ReplyCase{"Dynam", Dynam, "Update refused: Duplicates", kStatusCritical,
                  "home.example.org ::\tUpdate refused: Duplicates"},
        ReplyCase{"Dynam", Dynam, "NoUpdate<br>", kStatusOk, "home.example.org ::\tNoUpdate"},
        ReplyCase{"Dynam", Dynam, "error: update not done", kStatusUnknown,
                  "home.example.org ::\terror: update not done"},
        ReplyCase{"Dynam", Dynam, "", kStatusError, ""},
        ReplyCase{"Dynup", Dynup, "Update complete!\r\n", kStatusOk, "home.example.org ::\tUpdate complete!\r\n"},
        ReplyCase{"Dynup", Dynup, "Update complete! Password Incorrect", kStatusCritical,
                  "home.example.org ::\tUpdate complete! Password Incorrect"},
        ReplyCase{"Dynup", Dynup, "update complete!", kStatusUnknown, "home.example.org ::\tupdate complete!"},
        ReplyCase{"Dynup", Dynup, "", kStatusError, ""},
        // The second line is "<code>=<text>"; 0 and 1 are OK, a code without digits counts as 0.
        ReplyCase{"DnsExit", DnsExit, "HTTP/1.1 200 OK\n0=Success", kStatusOk, "home.example.org ::\tSuccess"},
        ReplyCase{"DnsExit", DnsExit, "HTTP/1.1 200 OK\r\n1=IP not changed\r\n", kStatusOk,
                  "home.example.org ::\tIP not changed"},
        ReplyCase{"DnsExit", DnsExit, "header\n 2 =Password wrong", kStatusCritical,
                  "home.example.org ::\tPassword wrong"},
        ReplyCase{"DnsExit", DnsExit, "header\nok=fine", kStatusOk, "home.example.org ::\tfine"},
        ReplyCase{"DnsExit", DnsExit, "header\n =blank code", kStatusUnknown, "home.example.org ::\tblank code"},
        ReplyCase{"DnsExit", DnsExit, "one line only", kStatusUnknown, "home.example.org ::\tone line only"},
        ReplyCase{"DnsExit", DnsExit, "header\n", kStatusUnknown, "home.example.org ::\t"},
        ReplyCase{"DnsExit", DnsExit, "header\nno code here\r\n", kStatusUnknown, "home.example.org ::\tno code here"},
        ReplyCase{"DnsExit", DnsExit, "", kStatusError, ""},
        ReplyCase{"DipDnsOneHost", DipDns1, "Updated 1 hostname.\r\n", kStatusOk, "Updated 1 hostname"},
        ReplyCase{"DipDnsThreeHosts", DipDns3, "<p>Updated 3 hostnames</p>", kStatusOk, "Updated 3 hostnames"},
        ReplyCase{"DipDnsThreeHosts", DipDns3, "Updated 1 hostname", kStatusUnknown,
                  std::string(kDipDnsUnknownMessage)},
        ReplyCase{"DipDnsOneHost", DipDns1, "An Error Occurred", kStatusCritical, std::string(kDipDnsErrorMessage)},
        ReplyCase{"DipDnsOneHost", DipDns1, "", kStatusError, ""},
        // One line per host, first word compared without regard to case; CRLF lines read alike.
        ReplyCase{"EuroDynDns", EuroDynDns, "good 203.0.113.7\nbadauth", kStatusCritical,
                  "a.example.org ::\tgood 203.0.113.7\nb.example.org ::\tbadauth"},
        ReplyCase{"EuroDynDns", EuroDynDns, "nochg\r\nGOOD 203.0.113.7\r\n", kStatusOk,
                  "a.example.org ::\tnochg\nb.example.org ::\tGOOD 203.0.113.7"},
        // A refusal stays the status whatever follows.
        ReplyCase{"EuroDynDns", EuroDynDns, "!yours\ngood", kStatusCritical, "a.example.org ::\t!yours\nb.example.org ::\tgood"},
        ReplyCase{"EuroDynDns", EuroDynDns, "911\r\n", kStatusCritical, "a.example.org ::\t911\nb.example.org ::\t"},
        ReplyCase{"EuroDynDns", EuroDynDns, "goodness\n", kStatusUnknown, "a.example.org ::\tgoodness\nb.example.org ::\t"},
        ReplyCase{"EuroDynDnsNoHosts", EuroDynDnsNoHosts, "good", kStatusUnknown, ""},
        ReplyCase{"EuroDynDns", EuroDynDns, "", kStatusError, ""},
        ReplyCase{"DyFi", DyFi, "GOOD 203.0.113.7", kStatusOk, "a.example.org ::\tGOOD 203.0.113.7\nb.example.org ::\t"},
        ReplyCase{"DyFi", DyFi, "nochg 203.0.113.7\r\nbadip\r\n", kStatusCritical,
                  "a.example.org ::\tnochg 203.0.113.7\nb.example.org ::\tbadip"},
        // EuroDynDns's words that DyFi does not know.
        ReplyCase{"DyFi", DyFi, "numhost\n!yours\n", kStatusUnknown, "a.example.org ::\tnumhost\nb.example.org ::\t!yours"},
        ReplyCase{"DyFi", DyFi, "", kStatusError, ""}),
    testing::NumberedRowName);

// Dynup reads a reply only when its status is 200.
TEST(Dynup, AReplyOtherThan200IsAnError) {
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(404, "Update complete!"));
  auto worker = MakeWorker(CreateDynupObj);
  const Record record = Record().TextZ("home.example.org").TextZ("pw");
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message, "the server answered with HTTP status 404");

  provider.Reply(ScriptedResponse::WithLength(200, "Update complete!"));
  outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "home.example.org ::\tUpdate complete!");
}

// A whole exchange: the worker's message and status come from the reply, CRLF lines included,
// and an empty body fails the update.
TEST(EuroDynDnsObj, ReportsEachHostsLine) {
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(200, "good 203.0.113.7\r\nbadauth\r\n"));
  auto worker = MakeWorker(CreateEuroDynDnsObj);
  const Record record = Record().HostsZ({"a.example.org", "b.example.org"}).TextZ("me").TextZ("pw");
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusCritical);
  EXPECT_EQ(outcome.message, "a.example.org ::\tgood 203.0.113.7\nb.example.org ::\tbadauth");

  provider.Reply(ScriptedResponse::WithLength(200, ""));
  outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message, "the server's reply has no body");  // the earlier reply's lines are gone
}

// A record that ends before its last field is refused whole: the worker updates with empty
// settings, as one that never had a record.
TEST(BrantixRecords, ARecordThatEndsEarlyIsRefusedWhole) {
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(200, "whatever"));
  auto worker = MakeWorker(CreateDyFi);
  const Record record = Record().HostsZ({"a.example.org"}).TextZ("me").TextZ("pw");  // no offline flag
  EXPECT_EQ(testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress).result, com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url, "http://www.dy.fi:8180/nic/update?hostname=");
  EXPECT_EQ(provider.Requests()[0].Header("Authorization"), "Basic " + provider::BasicCredentials("", ""));
}

// A second record adds its hosts to those of the first; its texts take the place of the first's.
TEST(BrantixRecords, ASecondRecordAddsItsHosts) {
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(200, "Updated 2 hostnames"));
  auto worker = MakeWorker(CreateDipDNSObj);
  ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(Record().HostsZ({"a.example.org"}).TextZ("k1").Bytes())),
            com::S_OK);
  const Record second = Record().HostsZ({"b.example.org"}).TextZ("k2");
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &second.Bytes(), kAddress);
  EXPECT_EQ(outcome.status, kStatusOk);
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url,
            "http://www.dipdns.com/dynamic/upd.php?key=k2&host=a.example.org,b.example.org&ip=203.0.113.7");
}

// The records as the views will write them: each text whole with its zero, byte for byte.
TEST(BrantixRecords, DescriptionsWriteAndReadTheStoredLayout) {
  const DyFiSettings dyFi{{"b.example.org", "a"}, "me", "", true};
  const std::vector<uint8_t> bytes = plugins::WriteSettingsRecord(dyFi);
  EXPECT_EQ(bytes, Record().HostsZ({"b.example.org", "a"}).TextZ("me").TextZ("").U32(1).Bytes());
  EXPECT_EQ(plugins::ReadSettingsRecord<DyFiSettings>(bytes), dyFi);
  // A text longer than a view's edit is kept whole, never cut.
  const DynamSettings dynam{std::string(300, 'h'), "u", "p"};
  EXPECT_EQ(plugins::ReadSettingsRecord<DynamSettings>(plugins::WriteSettingsRecord(dynam)), dynam);
  EXPECT_EQ(plugins::ReadSettingsRecord<DipDnsSettings>(Record().HostsZ({"a"}).Bytes()), std::nullopt);
}

}  // namespace
}  // namespace velmora::brantix
