// The RFC 2136 worker as the service drives it (settings record in, DoEntryPoint, status and
// message out) against Debian's named, started by the test on a free loopback port with one zone
// open to updates from loopback and one that takes signed updates only.
#include "plugins/brantix/worker/win2000_obj.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plugins/brantix/brantix_classes.h"
#include "testsupport/free_port.h"
#include "testsupport/named/named_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::brantix {
namespace {

using namespace std::chrono_literals;
using plugins::kStatusError;
using plugins::kStatusOk;
using Record = testing::RecordBuilder;
using Records = std::vector<testing::NamedServer::ARecord>;

// Base64 secret of the server's key in SetUp; records that sign with it are accepted, while the
// wrong-secret cases use a different base64 text.
constexpr char kSecret[] = "dmXgcJ7dHIW0GTL0RBcswEWsqHDtknpvCgKgeD6iUeK=";
// Key name with its trailing dot; the records pass it as the user text, which the worker uses as
// the TSIG key name.
constexpr char kKeyName[] = "velmora-key.";

// Server, record name, time to live, user, password, user domain, options.
Record Win2000Record(const std::string& server, const std::string& name, uint32_t ttl, const std::string& user,
                     const std::string& password, const std::string& domain, uint32_t options) {
  // The builder writes texts and 32-bit numbers in this order, which is the order the worker reads
  // its settings record in; AShortRecordIsRefusedWhole cuts the last byte off this layout.
  return Record().Text(server).Text(name).U32(ttl).Text(user).Text(password).Text(domain).U32(options);
}

// Googletest builds a new fixture for each test, so SetUp starts a fresh named and every test
// begins with the zones' original records.
class Win2000Update : public ::testing::Test {
 protected:
  void SetUp() override {
    // open.test holds two A records for www, so a replace can be told apart from an add;
    // signed.test takes signed updates only. The key's algorithm is empty, which means
    // hmac-sha256.
    ASSERT_TRUE(named.Start({{"open.test", false, {"www IN A 192.0.2.1", "www IN A 192.0.2.2"}},
                             {"signed.test", true, {"www IN A 192.0.2.1"}}},
                            dns::TsigKey{kKeyName, kSecret, ""}))
        << named.error();
  }

  // One update by a fresh worker that talks to the test's named (or to `port`).
  testing::Outcome Update(const Record& record, const std::string& address, uint16_t port = 0,
                          std::chrono::milliseconds timeout = 5s) {
    // A fresh worker on each call carries no settings, status or text over from an earlier update;
    // port 0 means the fixture's named.
    com::ComPtr<plugins::IIPUpdate> worker;
    EXPECT_EQ(CreateWin2000ObjFor(port != 0 ? port : named.server().port, timeout, plugins::IIPUpdate::kIid,
                                  worker.PutVoid()),
              com::S_OK);
    EXPECT_EQ(worker->SetData(plugins::SettingsToVariant(record.Bytes())), com::S_OK);
    return testing::Report(worker, worker->DoEntryPoint(address));
  }

  testing::NamedServer named;
};

TEST_F(Win2000Update, AnUnsignedUpdateReplacesTheAddressesWithItsTimeToLive) {
  // 0x10 leaves the secure-only bit clear, so the empty key texts are never checked; both of www's
  // records give way to the one address with TTL 3600.
  const auto outcome = Update(Win2000Record("127.0.0.1", "www.open.test", 3600, "", "", "", 0x10), "203.0.113.7");
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(named.QueryA("www.open.test"), (Records{{"203.0.113.7", 3600}}));
}

TEST_F(Win2000Update, AServerGivenByNameIsResolved) {
  // localhost is not a dotted quad, so the worker resolves it and takes its first IPv4 address.
  const auto outcome = Update(Win2000Record("localhost", "www.open.test", 300, "", "", "", 0x10), "203.0.113.8");
  EXPECT_EQ(outcome.status, kStatusOk) << outcome.message;
  EXPECT_EQ(named.QueryA("www.open.test"), (Records{{"203.0.113.8", 300}}));
}

TEST_F(Win2000Update, ASignedUpdateNeedsTheRightKey) {
  // The right key but option 0x10: the update goes out unsigned, and the signed-only zone refuses
  // it with code 9005.
  auto outcome = Update(Win2000Record("127.0.0.1", "www.signed.test", 300, kKeyName, kSecret, "", 0x10), "203.0.113.9");
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message,
            "Error (9005) trying to update the A record for record domain name: www.signed.test (the server refused "
            "the update (REFUSED))")
      << "security off sends the update unsigned";

  // Option 0x100 sets the secure-only bit, so this update is signed, but with another secret; the
  // server answers BADSIG and the worker reports 9016.
  outcome = Update(Win2000Record("127.0.0.1", "www.signed.test", 300, kKeyName,
                                 "d3Jvbmcgc2VjcmV0IGJ5dGVzLCAzMiBieXRlcyBsb25nIQ==", "", 0x100),
                   "203.0.113.9");
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message,
            "Error (9016) trying to update the A record for record domain name: www.signed.test (the server refused "
            "the signature (BADSIG: wrong secret or algorithm))");
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"192.0.2.1", 300}}));

  // The right secret, naming hmac-sha256, which is also what the server's key uses because its
  // algorithm is empty.
  outcome = Update(Win2000Record("127.0.0.1", "www.signed.test", 300, kKeyName, kSecret, "hmac-sha256", 0x100),
                   "203.0.113.9");
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk) << outcome.message;
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"203.0.113.9", 300}}));
}

TEST_F(Win2000Update, AKeyThatCannotSignSendsNothing) {
  // Both keys fail the worker's own check and give negative codes before anything is sent: an
  // empty secret, and an algorithm outside the four known ones. The text joins user and user
  // domain with a backslash, even when the domain is empty.
  const std::pair<Record, std::string> cases[] = {
      {Win2000Record("127.0.0.1", "www.signed.test", 300, kKeyName, "", "", 0x100),
       "Error (-2146893042) trying to aquire dns security context for: velmora-key.\\ (a signed update needs a key "
       "name and a secret)"},
      {Win2000Record("127.0.0.1", "www.signed.test", 300, kKeyName, kSecret, "gss-tsig", 0x100),
       "Error (-2146893007) trying to aquire dns security context for: velmora-key.\\gss-tsig (unknown signing "
       "algorithm (hmac-md5, hmac-sha1, hmac-sha256 and hmac-sha512 are known))"},
  };
  for (const auto& [record, message] : cases) {
    const auto outcome = Update(record, "203.0.113.9");
    EXPECT_EQ(outcome.result, com::E_FAIL);
    EXPECT_EQ(outcome.status, kStatusError);
    EXPECT_EQ(outcome.message, message);
  }
  // signed.test still holds its first record, so nothing reached the server.
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"192.0.2.1", 300}}));
}

TEST_F(Win2000Update, BadAddressesAndServersFailWithTheirTexts) {
  const Record good = Win2000Record("127.0.0.1", "www.open.test", 300, "", "", "", 0x10);
  // Each address fails the dotted-quad check before the server is looked up: three parts, a
  // leading zero, a name, and empty text.
  for (const char* address : {"203.0.113", "203.0.113.07", "host.example.org", ""}) {
    const auto outcome = Update(good, address);
    EXPECT_EQ(outcome.status, kStatusError);
    EXPECT_EQ(outcome.message, std::string("Error trying to convert the IP: ") + address);
  }
  // An unresolvable name and an empty server text both give the server conversion error; the empty
  // text fails without any lookup.
  for (const char* server : {"no-such-server.invalid", ""}) {
    const auto outcome = Update(Win2000Record(server, "www.open.test", 300, "", "", "", 0x10), "203.0.113.7");
    EXPECT_EQ(outcome.result, com::E_FAIL);
    EXPECT_EQ(outcome.message, std::string("Error trying to convert the IP for server: ") + server);
  }
  EXPECT_EQ(named.QueryA("www.open.test"), (Records{{"192.0.2.1", 300}, {"192.0.2.2", 300}})) << "nothing was sent";
}

TEST_F(Win2000Update, AServerThatDoesNotAnswerFailsNamingWhy) {
  // Nothing listens on this port, so the worker reports code 10061 along with the address and port
  // it tried.
  const uint16_t closed = testing::FreeUdpPort();
  auto outcome = Update(Win2000Record("127.0.0.1", "www.open.test", 300, "", "", "", 0x10), "203.0.113.7", closed);
  EXPECT_EQ(outcome.status, kStatusError);
  EXPECT_EQ(outcome.message,
            "Error (10061) trying to update the A record for record domain name: www.open.test (no DNS "
            "server answers at 127.0.0.1:" +
                std::to_string(closed) + ")");

  // A socket that takes the datagrams and never answers.
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof local;
  // Binding to port 0 lets the system pick a free port, and getsockname reads back which one.
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&local), &size), 0);
  const uint16_t port = ntohs(local.sin_port);
  // The socket stays open during the update, so the datagrams are taken but never answered; the
  // 400 ms timeout keeps the test short and appears in the 1460 text.
  outcome = Update(Win2000Record("127.0.0.1", "www.open.test", 300, "", "", "", 0x10), "203.0.113.7", port, 400ms);
  ::close(silent);
  EXPECT_EQ(outcome.message,
            "Error (1460) trying to update the A record for record domain name: www.open.test (no "
            "answer from 127.0.0.1:" +
                std::to_string(port) + " within 400 ms)");
}

// SetData still returns S_OK with the last byte dropped, yet the failure text ends with an empty
// server, so the server stayed empty.
TEST_F(Win2000Update, AShortRecordIsRefusedWhole) {
  const Record full = Win2000Record("127.0.0.1", "www.open.test", 300, "", "", "", 0x10);
  std::vector<uint8_t> bytes = full.Bytes();
  bytes.pop_back();  // the options end early
  com::ComPtr<plugins::IIPUpdate> worker;
  ASSERT_EQ(CreateWin2000ObjFor(named.server().port, 5s, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
  EXPECT_EQ(worker->SetData(plugins::SettingsToVariant(bytes)), com::S_OK);
  const auto outcome = testing::Report(worker, worker->DoEntryPoint("203.0.113.7"));
  EXPECT_EQ(outcome.message, "Error trying to convert the IP for server: ") << "no server was taken from it";
}

// The plain factory's worker gives the Win2000 id and has no SetProxy. An unparsable address fails
// before any server is used, and InitData brings the status back to Unknown with an empty message.
TEST(Win2000Obj, AnswersItsIdRefusesAProxyAndResets) {
  const auto worker = testing::MakeWorker(CreateWin2000Obj);
  int32_t id = 0;
  EXPECT_EQ(worker->GetID(&id), com::S_OK);
  EXPECT_EQ(id, plugins::kWin2000);
  EXPECT_EQ(worker->SetProxy("proxy.example.org:8080"), com::E_NOTIMPL);
  EXPECT_EQ(worker->DoEntryPoint("not an address"), com::E_FAIL);
  EXPECT_EQ(testing::Report(worker).status, kStatusError);
  EXPECT_EQ(worker->InitData(), com::S_OK);
  const auto outcome = testing::Report(worker);
  EXPECT_EQ(outcome.status, plugins::kStatusUnknown);
  EXPECT_EQ(outcome.message, "");
}

// The HTTP providers' tables are not used here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProviderRequests);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProviderReplies);

}  // namespace
}  // namespace velmora::brantix
