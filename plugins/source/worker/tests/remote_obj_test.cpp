// RemoteObj fetching its pages from a loopback stand-in reached through the proxy setting.
#include "plugins/source/worker/remote_obj.h"

#include <gtest/gtest.h>

#include "plugins/common/settings_record.h"
#include "plugins/source/worker/remote_pages.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::source {
namespace {

using testing::ProviderServer;
using testing::ScriptedResponse;

// Creates the source through the library's creation function rather than constructing the class
// directly.
com::ComPtr<plugins::IIPSource> MakeRemoteObj() {
  com::ComPtr<plugins::IIPSource> source;
  EXPECT_EQ(CreateRemoteObj(plugins::IIPSource::kIid, source.PutVoid()), com::S_OK);
  return source;
}

// The record holds nothing but a 16-bit row number.
com::Variant Row(int16_t row) {
  plugins::SettingsWriter w;
  w.I16(row);
  return w.TakeVariant();
}

// A body from which each row's rule finds `address`.
std::string PageBody(int32_t row, const std::string& address) {
  // The bodies follow kPages: rows 0 and 4 use the "Current IP Address: " marker, row 3 "Current
  // Address: ", row 2 surrounding whitespace, and the others the address at the start.
  switch (row) {
    case 0:
    case 4: return "<html><body>Current IP Address: " + address + "</body></html>";
    case 2: return "\n\t " + address + "\n";
    case 3: return "<html>Current Address: " + address + "</html>";
    default: return address + "\n";
  }
}

class RemotePages : public ::testing::TestWithParam<int16_t> {};

TEST_P(RemotePages, AreFetchedThroughTheProxyAndParsed) {
  // The request that reaches the proxy must carry the page's own URL, the system User-Agent and no
  // Authorization header.
  const RemotePage& page = *FindRemotePage(GetParam());
  ProviderServer server;
  server.Reply(ScriptedResponse::WithLength(200, PageBody(GetParam(), "203.0.113.77")));
  auto source = MakeRemoteObj();
  source->InitData();
  source->SetProxy(server.ProxySetting());
  source->SetData(Row(GetParam()));
  std::string address;
  ASSERT_EQ(source->DoEntryPoint(&address), com::S_OK);
  EXPECT_EQ(address, "203.0.113.77");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].url, page.url);
  EXPECT_EQ(server.Requests()[0].Header("User-Agent"), testing::SystemUserAgent());
  EXPECT_FALSE(server.Requests()[0].HasHeader("Authorization"));
}

// Covers every row of the table, 0 through 6.
INSTANTIATE_TEST_SUITE_P(AllRows, RemotePages, ::testing::Range<int16_t>(0, 7));

// The redirect is followed, so the server sees two requests and the second goes to the redirect's
// target.
TEST(RemoteObj, FollowsRedirects) {
  ProviderServer server;
  server.Reply(ScriptedResponse::Redirect(302, "http://checkip.dyndns.org/moved"));
  server.Reply(ScriptedResponse::WithLength(200, PageBody(0, "192.0.2.8")));
  auto source = MakeRemoteObj();
  source->SetProxy(server.ProxySetting());
  source->SetData(Row(0));
  std::string address;
  ASSERT_EQ(source->DoEntryPoint(&address), com::S_OK);
  EXPECT_EQ(address, "192.0.2.8");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].url, "http://checkip.dyndns.org/moved");
}

struct FailureCase {
  const char* name;
  com::Variant settings;
  ScriptedResponse reply;
  size_t requests;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RemoteFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RemoteFailures, FailWithoutTouchingTheOutText) {
  ProviderServer server;
  server.Reply(GetParam().reply);
  auto source = MakeRemoteObj();
  source->SetProxy(server.ProxySetting());
  source->SetData(GetParam().settings);
  std::string address = "unchanged";
  EXPECT_EQ(source->DoEntryPoint(&address), com::E_FAIL);
  EXPECT_EQ(address, "unchanged");
  EXPECT_EQ(server.Requests().size(), GetParam().requests);
  std::string message = "left over";
  EXPECT_EQ(source->GetErrorMessage(&message), com::S_OK);
  EXPECT_EQ(message, "");  // the source keeps no error text
}

// A page that row 1 would accept, so the settings cases fail before any fetch is made.
const ScriptedResponse kGoodStartPage = ScriptedResponse::WithLength(200, "203.0.113.7");

// Cases with 0 requests fail before fetching: no row, rows 7 and -2, a Variant that is no record,
// and a too-short record. NotFound has an address in its body, but row 1 needs status 200.
// Loopback and Unspecified parse, but ReportAddress refuses them.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteFailures,
    ::testing::Values(FailureCase{"NoRowChosen", com::Variant(), kGoodStartPage, 0},
                      FailureCase{"RowSeven", Row(7), kGoodStartPage, 0},
                      FailureCase{"NegativeRow", Row(-2), kGoodStartPage, 0},
                      FailureCase{"NotARecord", com::Variant::I2(1), kGoodStartPage, 0},
                      FailureCase{"RecordTooShort", com::Variant::ByteArray({1}), kGoodStartPage, 0},
                      FailureCase{"EmptyBody", Row(1), ScriptedResponse::WithLength(200, ""), 1},
                      FailureCase{"NoStatusLine", Row(1), ScriptedResponse::Raw("203.0.113.7\n"), 1},
                      FailureCase{"NotFound", Row(1), ScriptedResponse::WithLength(404, "203.0.113.7"), 1},
                      FailureCase{"NoAddress", Row(1), ScriptedResponse::WithLength(200, "busy, try later"), 1},
                      // An address that would send every client of the name nowhere.
                      FailureCase{"Loopback", Row(1), ScriptedResponse::WithLength(200, "127.0.0.1"), 1},
                      FailureCase{"Unspecified", Row(5), ScriptedResponse::WithLength(200, "0.0.0.0"), 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(RemoteObj, AProxyOnceSetStaysAndANegativePortCounts) {
  ProviderServer server;
  server.Reply(ScriptedResponse::WithLength(200, "203.0.113.7"));
  // The port is everything after the first ":" of the server's proxy setting.
  const std::string port = server.ProxySetting().substr(server.ProxySetting().find(':') + 1);
  auto source = MakeRemoteObj();
  // The proxy is given with the port negated, and the request still reaches the server. The empty
  // text and the text without a port that follow do not replace it.
  source->SetProxy("127.0.0.1:-" + port);
  source->SetProxy("");
  source->SetProxy("no port");
  source->SetData(Row(1));
  std::string address;
  ASSERT_EQ(source->DoEntryPoint(&address), com::S_OK);
  EXPECT_EQ(address, "203.0.113.7");
  EXPECT_EQ(server.Requests().size(), 1u);
}

// RemoteObj answers plug-in id 1, exposes IRemoteObj as its default interface, and rejects a null
// out pointer.
TEST(RemoteObj, AnswersItsPluginIdAndDefaultInterface) {
  auto source = MakeRemoteObj();
  int32_t id = 0;
  ASSERT_EQ(source->GetID(&id), com::S_OK);
  EXPECT_EQ(id, 1);
  com::ComPtr<IRemoteObj> own;
  EXPECT_EQ(source.As(own), com::S_OK);
  EXPECT_EQ(source->DoEntryPoint(nullptr), com::E_POINTER);
}

}  // namespace
}  // namespace velmora::source
