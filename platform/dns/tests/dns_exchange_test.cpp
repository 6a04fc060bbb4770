// Dynamic updates against stand-ins that named cannot play: no server at all, a server that never
// answers (also while the service stops), and one whose reply to a signed update carries no
// signature.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/dns/dns_update.h"
#include "platform/dns/ldns_include.h"
#include "platform/stop/stop_signal.h"
#include "testsupport/free_port.h"

namespace velmora::dns {
namespace {

using namespace std::chrono_literals;

constexpr char kSecret[] = "dmVsbW9yYSB0ZXN0IGtleSBieXRlcywgMzIgbG9uZyE=";
const TsigKey kKey{"velmora-key.", kSecret, ""};

uint32_t Address(const char* dotted) {
  in_addr in{};
  inet_pton(AF_INET, dotted, &in);
  return in.s_addr;
}

TEST(DnsExchange, AClosedPortFailsAtOnce) {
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
      if (!reply.empty()) ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), size);
    }
  }

  Answer answer_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

TEST(DnsExchange, AServerThatNeverAnswersTimesOutAfterResending) {
  FakeDnsServer silent([](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; });
  const Status status =
      ReplaceARecord(silent.server(), {"www.open.test", Address("203.0.113.7"), 300}, nullptr, 2500ms);
  EXPECT_EQ(status.code, kTimeout);
  EXPECT_EQ(status.text, "no answer from " + silent.server().ToString() + " within 2500 ms");
  EXPECT_EQ(silent.queries(), 2) << "sent, and sent again after the resend interval";
}

// A stop of the process ends the wait for an answer at once.
TEST(DnsExchange, AStopEndsTheWaitForAnAnswer) {
  FakeDnsServer silent([](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; });
  std::thread stopper([] {
    std::this_thread::sleep_for(300ms);
    stop::RaiseStop();
  });
  const auto started = std::chrono::steady_clock::now();
  const Status status = ReplaceARecord(silent.server(), {"www.open.test", Address("203.0.113.7"), 300}, nullptr, 30s);
  const auto waited = std::chrono::steady_clock::now() - started;
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_EQ(status.code, kCancelled) << status.text;
  EXPECT_NE(status.text.find("the service is stopping"), std::string::npos) << status.text;
  EXPECT_LT(waited, 10s);  // far below the update's 30 s
}

// The query's header and question, answered with NOERROR, an SOA record of "open.test" in the
// authority section for a SOA question, and no signature.
std::vector<uint8_t> UnsignedAnswer(const std::vector<uint8_t>& query) {
  size_t end = 12;
  while (end < query.size() && query[end] != 0) end += query[end] + 1u;
  end += 5;  // the root label, type and class
  if (end > query.size()) return {};
  std::vector<uint8_t> reply(query.begin(), query.begin() + static_cast<long>(end));
  reply[2] |= 0x80;                           // a reply
  reply[3] = 0;                               // NOERROR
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

TEST(DnsExchange, AnUnsignedReplyToASignedUpdateFails) {
  FakeDnsServer unsignedServer(UnsignedAnswer);
  EXPECT_TRUE(ReplaceARecord(unsignedServer.server(), {"www.open.test", Address("203.0.113.7"), 300}, nullptr).ok())
      << "the stand-in's replies are good enough for an unsigned update";
  const Status status = ReplaceARecord(unsignedServer.server(), {"www.open.test", Address("203.0.113.7"), 300}, &kKey);
  EXPECT_EQ(status.code, kBadSignature);
  EXPECT_EQ(status.text, "the reply is not correctly signed");
}

}  // namespace
}  // namespace velmora::dns
