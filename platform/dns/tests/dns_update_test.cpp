// Dynamic updates against Debian's named, started by the test on a free port of the loopback
// interface with one zone open to updates from loopback and one that takes signed updates only;
// and against two stand-ins that named cannot play: a server that never answers and one whose
// reply to a signed update carries no signature.
#include "platform/dns/dns_update.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/dns/ldns_include.h"
#include "testsupport/free_port.h"
#include "testsupport/named/named_server.h"

namespace velmora::dns {
namespace {

using namespace std::chrono_literals;
using Records = std::vector<testing::NamedServer::ARecord>;

constexpr char kSecret[] = "dmVsbW9yYSB0ZXN0IGtleSBieXRlcywgMzIgbG9uZyE=";
const TsigKey kKey{"velmora-key.", kSecret, ""};

uint32_t Address(const char* dotted) {
  in_addr in{};
  inet_pton(AF_INET, dotted, &in);
  return in.s_addr;
}

class DnsUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(named.Start({{"open.test", false, {"www IN A 192.0.2.1", "www IN A 192.0.2.2", "mail IN A 192.0.2.9"}},
                             {"signed.test", true, {"www IN A 192.0.2.1"}}},
                            kKey))
        << named.error();
  }

  testing::NamedServer named;
};

TEST_F(DnsUpdate, AnUnsignedUpdateReplacesTheWholeAddressSet) {
  const Status status = ReplaceARecord(named.server(), {"www.open.test", Address("203.0.113.7"), 3600}, nullptr);
  ASSERT_TRUE(status.ok()) << status.code << " " << status.text;
  EXPECT_EQ(named.QueryA("www.open.test"), (Records{{"203.0.113.7", 3600}}));
  EXPECT_EQ(named.QueryA("mail.open.test"), (Records{{"192.0.2.9", 300}})) << "other names stay as they were";
}

TEST_F(DnsUpdate, NewNamesAndTheZoneApexAreUpdatedAlike) {
  for (const char* name : {"new.open.test", "open.test.", "deep.er.open.test"}) {
    const Status status = ReplaceARecord(named.server(), {name, Address("203.0.113.8"), 60}, nullptr);
    EXPECT_TRUE(status.ok()) << name << ": " << status.code << " " << status.text;
    EXPECT_EQ(named.QueryA(name), (Records{{"203.0.113.8", 60}})) << name;
  }
}

TEST_F(DnsUpdate, ASignedUpdateIsAcceptedOnlyWithTheRightKey) {
  const ARecord record{"www.signed.test", Address("203.0.113.9"), 300};
  Status status = ReplaceARecord(named.server(), record, nullptr);
  EXPECT_EQ(status.code, kResponseCodeBase + LDNS_RCODE_REFUSED) << status.text;
  EXPECT_EQ(status.text, "the server refused the update (REFUSED)");

  const TsigKey wrongSecret{kKey.name, "d3Jvbmcgc2VjcmV0IGJ5dGVzLCAzMiBieXRlcyBsb25nIQ==", ""};
  status = ReplaceARecord(named.server(), record, &wrongSecret);
  EXPECT_EQ(status.code, 9016);
  EXPECT_EQ(status.text, "the server refused the signature (BADSIG: wrong secret or algorithm)");

  const TsigKey otherAlgorithm{kKey.name, kSecret, "hmac-sha512"};
  EXPECT_EQ(ReplaceARecord(named.server(), record, &otherAlgorithm).code, 9017) << "a key is its name and algorithm";

  const TsigKey unknownKey{"stranger.", kSecret, ""};
  status = ReplaceARecord(named.server(), record, &unknownKey);
  EXPECT_EQ(status.code, 9017);
  EXPECT_EQ(status.text, "the server does not know the key (BADKEY)");
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"192.0.2.1", 300}})) << "nothing changed yet";

  status = ReplaceARecord(named.server(), record, &kKey);
  ASSERT_TRUE(status.ok()) << status.code << " " << status.text;
  EXPECT_EQ(named.QueryA("www.signed.test"), (Records{{"203.0.113.9", 300}}));
}

TEST_F(DnsUpdate, ANameOutsideTheServersZonesIsRefused) {
  const Status status = ReplaceARecord(named.server(), {"www.elsewhere.test", Address("203.0.113.7"), 300}, nullptr);
  EXPECT_EQ(status.code, kResponseCodeBase + LDNS_RCODE_REFUSED);
  EXPECT_EQ(status.text, "the server refused to name the zone of www.elsewhere.test (REFUSED)");
}

TEST(DnsUpdateWithoutServer, AClosedPortFailsAtOnce) {
  const Server server{Address("127.0.0.1"), testing::FreeUdpPort()};
  const auto started = std::chrono::steady_clock::now();
  const Status status = ReplaceARecord(server, {"www.open.test", Address("203.0.113.7"), 300}, nullptr);
  EXPECT_EQ(status.code, kConnectionRefused);
  EXPECT_EQ(status.text, "no DNS server answers at " + server.ToString());
  EXPECT_LT(std::chrono::steady_clock::now() - started, kUpdateTimeout) << "refused, not timed out";
}

// A UDP socket on a free loopback port that answers each datagram through `answer` (nothing
// when it returns an empty reply) until the object goes.
class FakeDnsServer {
 public:
  using Answer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& query)>;
  explicit FakeDnsServer(Answer answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeDnsServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  Server server() const { return {htonl(INADDR_LOOPBACK), port_}; }
  int queries() const { return queries_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::vector<uint8_t> query(4096);
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n = ::recvfrom(fd_, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n <= 0) continue;
      query.resize(static_cast<size_t>(n));
      ++queries_;
      const std::vector<uint8_t> reply = answer_(query);
      if (!reply.empty())
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), size);
    }
  }

  Answer answer_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

TEST(DnsUpdateWithoutServer, AServerThatNeverAnswersTimesOutAfterResending) {
  FakeDnsServer silent([](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; });
  const Status status =
      ReplaceARecord(silent.server(), {"www.open.test", Address("203.0.113.7"), 300}, nullptr, 2500ms);
  EXPECT_EQ(status.code, kTimeout);
  EXPECT_EQ(status.text, "no answer from " + silent.server().ToString() + " within 2500 ms");
  EXPECT_EQ(silent.queries(), 2) << "sent, and sent again after the resend interval";
}

// The query's header and question, answered with NOERROR, an SOA record of "open.test" in the
// authority section for a SOA question, and no signature.
std::vector<uint8_t> UnsignedAnswer(const std::vector<uint8_t>& query) {
  size_t end = 12;
  while (end < query.size() && query[end] != 0) end += query[end] + 1u;
  end += 5;  // the root label, type and class
  if (end > query.size()) return {};
  std::vector<uint8_t> reply(query.begin(), query.begin() + static_cast<long>(end));
  reply[2] |= 0x80;                        // a reply
  reply[3] = 0;                            // NOERROR
  for (int i = 6; i < 12; ++i) reply[i] = 0;  // no answer, authority or additional records
  const bool soaQuestion = query[end - 4] == 0 && query[end - 3] == LDNS_RR_TYPE_SOA;
  if (soaQuestion) {
    reply[9] = 1;
    const uint8_t owner[] = {4, 'o', 'p', 'e', 'n', 4, 't', 'e', 's', 't', 0};
    const uint8_t typeClassTtl[] = {0, LDNS_RR_TYPE_SOA, 0, 1, 0, 0, 1, 0};
    reply.insert(reply.end(), owner, owner + sizeof owner);
    reply.insert(reply.end(), typeClassTtl, typeClassTtl + sizeof typeClassTtl);
    reply.push_back(0);
    reply.push_back(22);  // data: the root as primary server and as mailbox, five numbers of 0
    reply.insert(reply.end(), 22, 0);
  }
  return reply;
}

TEST(DnsUpdateWithoutServer, AnUnsignedReplyToASignedUpdateFails) {
  FakeDnsServer unsignedServer(UnsignedAnswer);
  EXPECT_TRUE(ReplaceARecord(unsignedServer.server(), {"www.open.test", Address("203.0.113.7"), 300}, nullptr).ok())
      << "the stand-in's replies are good enough for an unsigned update";
  const Status status =
      ReplaceARecord(unsignedServer.server(), {"www.open.test", Address("203.0.113.7"), 300}, &kKey);
  EXPECT_EQ(status.code, kBadSignature);
  EXPECT_EQ(status.text, "the reply is not correctly signed");
}

}  // namespace
}  // namespace velmora::dns
