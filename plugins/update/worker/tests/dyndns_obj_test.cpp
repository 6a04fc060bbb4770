// The DynDns workers: a settings record in, the update request that reaches the provider out.
#include <gtest/gtest.h>

#include "plugins/update/worker/dyndns_obj.h"
#include "testsupport/provider_server/provider_test_support.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::update {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using testing::ProviderServer;
using testing::ScriptedResponse;

using testing::CreateFn;
using testing::MakeWorker;
using Record = testing::RecordBuilder;

// One table row: the factory of the worker under test, the settings record it receives, and the
// exact URL and Authorization header the provider must see.
struct RequestCase {
  const char* name;
  CreateFn create;
  Record record;
  std::string url;
  std::string authorization;
};

// GoogleTest prints parameters through this overload, so failure output and generated test
// listings show the row's name instead of the struct's raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.name); }

class DynDnsRequests : public ::testing::TestWithParam<RequestCase> {};

// Each row runs one full update against the scripted server, then checks that exactly one request
// went out and that its URL, scheme and headers match the row.
TEST_P(DynDnsRequests, CarryTheRecordsSettings) {
  ProviderServer provider({std::string(kDynDnsUpdateHost)});
  provider.Reply(ScriptedResponse::WithLength(200, "good 203.0.113.7\r\n"));
  auto worker = MakeWorker(GetParam().create);
  // The worker takes the test server's proxy setting; that is how its one request ends up recorded
  // in provider.Requests().
  worker->SetProxy(provider.ProxySetting());
  ASSERT_EQ(worker->SetData(plugins::SettingsToVariant(GetParam().record.Bytes())), com::S_OK);
  // The argument becomes the myip value. S_OK is returned here, but the outcome of the update
  // itself is read separately through GetErrorStatus.
  EXPECT_EQ(worker->DoEntryPoint("203.0.113.7"), com::S_OK);
  int16_t status = 0;
  worker->GetErrorStatus(&status);
  EXPECT_EQ(status, kStatusOk);

  ASSERT_EQ(provider.Requests().size(), 1u);
  const auto request = provider.Requests()[0];
  EXPECT_EQ(request.url, GetParam().url);
  // TLS must be used exactly when the expected URL is https, which ties the record's first U32 to
  // the scheme: in the rows, 1 gives https while 0 and 2 give http.
  EXPECT_EQ(request.tls, GetParam().url.starts_with("https:"));
  EXPECT_EQ(request.Header("Authorization"), GetParam().authorization);
  // Whatever hostnames the record holds, the Host header names the update host; the record's
  // hostnames appear only in the hostname query value.
  EXPECT_EQ(request.Header("Host"), kDynDnsUpdateHost);
  EXPECT_EQ(request.Header("User-Agent"), testing::SystemUserAgent());
}

// Shared expected header for every row whose credentials are user and secret.
constexpr char kUserSecret[] = "Basic dXNlcjpzZWNyZXQ=";  // user:secret

// Record fields in stored order: Custom is https flag, host list, offline flag, user, password;
// Static puts an mx text, a backmx flag and a wildcard flag between the hosts and the credentials;
// Dynamic has mx, backmx, wildcard and offline there. An empty mx text leaves the mx key out, and
// a flag of 1 gives YES or ON while 0 gives NO or OFF. The last argument names each instantiated
// test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, DynDnsRequests,
    ::testing::Values(
        RequestCase{"CustomTwoHostsOverHttps", CreateDynDnsCustomObj,
                    Record().U32(1).Hosts({"a.example.org", "b.example.org"}).U32(0).Text("user").Text("secret"),
                    "https://members.dyndns.org/nic/update?system=custom&hostname=a.example.org,b.example.org"
                    "&myip=203.0.113.7&offline=NO",
                    kUserSecret},
        // Any https flag but 1 is plain http; the offline flag 1 sets the host offline.
        RequestCase{"CustomHttpsFlagTwoOffline", CreateDynDnsCustomObj,
                    Record().U32(2).Hosts({"home.example.org"}).U32(1).Text("user").Text("secret"),
                    "http://members.dyndns.org/nic/update?system=custom&hostname=home.example.org"
                    "&myip=203.0.113.7&offline=YES",
                    kUserSecret},
        RequestCase{"StaticWithoutMailExchanger", CreateDynDnsStaticObj,
                    Record().U32(1).Hosts({"static.example.org"}).Text("").U32(1).U32(0).Text("user").Text("secret"),
                    "https://members.dyndns.org/nic/update?system=statdns&hostname=static.example.org"
                    "&myip=203.0.113.7&backmx=YES&wildcard=OFF",
                    kUserSecret},
        RequestCase{"StaticWithMailExchanger", CreateDynDnsStaticObj,
                    Record()
                        .U32(0)
                        .Hosts({"static.example.org"})
                        .Text("mx.example.org")
                        .U32(0)
                        .U32(1)
                        .Text("user")
                        .Text("secret"),
                    "http://members.dyndns.org/nic/update?system=statdns&hostname=static.example.org"
                    "&myip=203.0.113.7&mx=mx.example.org&backmx=NO&wildcard=ON",
                    kUserSecret},
        RequestCase{"DynamicEveryField", CreateDynDnsDynamicObj,
                    Record()
                        .U32(1)
                        .Hosts({"a.example.org", "b.example.org", "c.example.org"})
                        .Text("mx.example.org")
                        .U32(1)
                        .U32(1)
                        .U32(1)
                        .Text("user")
                        .Text("secret"),
                    "https://members.dyndns.org/nic/update?system=dyndns&hostname=a.example.org,b.example.org,"
                    "c.example.org&myip=203.0.113.7&mx=mx.example.org&backmx=YES&wildcard=ON&offline=YES",
                    kUserSecret},
        RequestCase{"DynamicFlagsOff", CreateDynDnsDynamicObj,
                    Record().U32(0).Hosts({"d.example.org"}).Text("").U32(0).U32(0).U32(0).Text("user").Text("secret"),
                    "http://members.dyndns.org/nic/update?system=dyndns&hostname=d.example.org&myip=203.0.113.7"
                    "&backmx=NO&wildcard=OFF&offline=NO",
                    kUserSecret},
        // Values are percent-encoded: no setting can add a query key. Credentials go as stored.
        RequestCase{"ValuesAreEncoded", CreateDynDnsStaticObj,
                    Record()
                        .U32(0)
                        .Hosts({"a.example.org&offline=YES", "b c"})
                        .Text("mx#1")
                        .U32(0)
                        .U32(0)
                        .Text("me@example.org")
                        .Text("p:ss w&rd"),
                    "http://members.dyndns.org/nic/update?system=statdns&hostname=a.example.org%26offline%3DYES,b%20c"
                    "&myip=203.0.113.7&mx=mx%231&backmx=NO&wildcard=OFF",
                    "Basic bWVAZXhhbXBsZS5vcmc6cDpzcyB3JnJk"},
        RequestCase{"NoHostsNoCredentials", CreateDynDnsCustomObj, Record().U32(0).Hosts({}).U32(0).Text("").Text(""),
                    "http://members.dyndns.org/nic/update?system=custom&hostname=&myip=203.0.113.7&offline=NO",
                    "Basic Og=="}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The Custom record of two hosts byte for byte, as the console stores it.
TEST(DynDnsObj, ReadsTheStoredCustomRecordLayout) {
  // As the annotations show, each U32 is four little-endian bytes, each text is a four-byte length
  // followed by that many characters with no terminator, and the host list is a count followed by
  // that many texts; this equals Record().U32(1).Hosts({"a", "b.c"}).U32(0).Text("me").Text("pw").
  const std::vector<uint8_t> bytes = {
      0x01, 0x00, 0x00, 0x00,                          // https flag
      0x02, 0x00, 0x00, 0x00,                          // two hosts
      0x01, 0x00, 0x00, 0x00, 'a',                     // "a"
      0x03, 0x00, 0x00, 0x00, 'b', '.', 'c',           // "b.c"
      0x00, 0x00, 0x00, 0x00,                          // offline flag
      0x02, 0x00, 0x00, 0x00, 'm', 'e',                // user
      0x02, 0x00, 0x00, 0x00, 'p', 'w',                // password
  };
  ProviderServer provider({std::string(kDynDnsUpdateHost)});
  provider.Reply(ScriptedResponse::WithLength(200, "nochg 192.0.2.9"));
  auto worker = MakeWorker(CreateDynDnsCustomObj);
  worker->SetProxy(provider.ProxySetting());
  // The SetData result is not checked here; the ASSERT on DoEntryPoint and the recorded URL are
  // what show the bytes were read.
  worker->SetData(plugins::SettingsToVariant(bytes));
  ASSERT_EQ(worker->DoEntryPoint("192.0.2.9"), com::S_OK);
  ASSERT_EQ(provider.Requests().size(), 1u);
  // The two hosts join with a comma into one hostname value, and the https flag of 1 selects
  // https.
  EXPECT_EQ(provider.Requests()[0].url,
            "https://members.dyndns.org/nic/update?system=custom&hostname=a,b.c&myip=192.0.2.9&offline=NO");
  EXPECT_EQ(provider.Requests()[0].Header("Authorization"), "Basic bWU6cHc=");
}

TEST(DynDnsObj, ReportsTheRepliesStatusAndMessage) {
  ProviderServer provider({std::string(kDynDnsUpdateHost)});
  // The provider rejects the credentials, yet DoEntryPoint still returns S_OK: the rejection shows
  // only as kStatusCritical and as the message, which is the return word with its trailing CRLF
  // removed.
  provider.Reply(ScriptedResponse::WithLength(200, "badauth\r\n"));
  auto worker = MakeWorker(CreateDynDnsDynamicObj);
  worker->SetProxy(provider.ProxySetting());
  worker->SetData(plugins::SettingsToVariant(
      Record().U32(1).Hosts({"h.example.org"}).Text("").U32(0).U32(0).U32(0).Text("user").Text("wrong").Bytes()));
  EXPECT_EQ(worker->DoEntryPoint("203.0.113.7"), com::S_OK);
  int16_t status = 0;
  std::string message;
  worker->GetErrorStatus(&status);
  worker->GetErrorMessage(&message);
  EXPECT_EQ(status, kStatusCritical);
  EXPECT_EQ(message, "badauth");
}

TEST(DynDnsObj, AnswersItsPluginIdAndDefaultInterface) {
  const std::pair<CreateFn, int32_t> workers[] = {
      {CreateDynDnsCustomObj, 1}, {CreateDynDnsStaticObj, 2}, {CreateDynDnsDynamicObj, 3}};
  for (const auto& [create, expected] : workers) {
    auto worker = MakeWorker(create);
    int32_t id = 0;
    ASSERT_EQ(worker->GetID(&id), com::S_OK);
    EXPECT_EQ(id, expected);
  }
  // As queries a fresh worker for an interface; the Static worker answers its own and refuses the
  // Custom one with E_NOINTERFACE, so the workers cannot stand in for one another behind a single
  // interface.
  com::ComPtr<IDynDnsStaticObj> own;
  EXPECT_EQ(MakeWorker(CreateDynDnsStaticObj).As(own), com::S_OK);
  com::ComPtr<IDynDnsCustomObj> other;
  EXPECT_EQ(MakeWorker(CreateDynDnsStaticObj).As(other), com::E_NOINTERFACE);
}

TEST(DynDnsObj, WithoutARecordTheUpdateFailsWithoutARequest) {
  ProviderServer provider({std::string(kDynDnsUpdateHost)});
  auto worker = MakeWorker(CreateDynDnsCustomObj);
  worker->SetProxy(provider.ProxySetting());
  // With no SetData call there is no record to build the URL from, so the update fails with
  // E_FAIL, the status becomes kStatusError and nothing is sent.
  EXPECT_EQ(worker->DoEntryPoint("203.0.113.7"), com::E_FAIL);
  int16_t status = 0;
  worker->GetErrorStatus(&status);
  EXPECT_EQ(status, kStatusError);
  EXPECT_TRUE(provider.Requests().empty());
}

TEST(DynDnsObj, InitDataForgetsEverything) {
  ProviderServer provider({std::string(kDynDnsUpdateHost)});
  provider.Reply(ScriptedResponse::WithLength(200, "nohost"));
  auto worker = MakeWorker(CreateDynDnsCustomObj);
  worker->SetProxy(provider.ProxySetting());
  worker->SetData(plugins::SettingsToVariant(Record().U32(1).Hosts({"h"}).U32(0).Text("u").Text("p").Bytes()));
  ASSERT_EQ(worker->DoEntryPoint("203.0.113.7"), com::S_OK);

  // InitData returns the worker to its freshly made state: status kStatusUnknown, an empty
  // message, and no record.
  ASSERT_EQ(worker->InitData(), com::S_OK);
  int16_t status = 0;
  // Seeded with a non-empty value so the test sees GetErrorMessage overwrite it with the empty
  // message.
  std::string message = "x";
  worker->GetErrorStatus(&status);
  worker->GetErrorMessage(&message);
  EXPECT_EQ(status, kStatusUnknown);
  EXPECT_EQ(message, "");
  // The template is gone: the next update fails without a request.
  EXPECT_EQ(worker->DoEntryPoint("203.0.113.7"), com::E_FAIL);
  // Still one: only the update before InitData reached the provider.
  EXPECT_EQ(provider.Requests().size(), 1u);
}

}  // namespace
}  // namespace velmora::update
