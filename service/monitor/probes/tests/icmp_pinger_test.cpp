// The pinger against real hosts: loopback, and a target in a network namespace of the test's own
// reached over a veth pair from a second namespace, with the kernel's ping socket allowed or not.
// A responder in the target namespace stands in for hosts that answer wrongly. What the pinger
// found tells a silent target from a ping this machine could not send.
#include "service/monitor/probes/icmp_pinger.h"

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/stop/stop_signal.h"
#include "service/monitor/probes/icmp_echo.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::probes {
namespace {

using std::chrono::milliseconds;
using testing::NetworkNamespace;
using SteadyClock = std::chrono::steady_clock;

TEST(IcmpPinger, LoopbackAnswers) {
  IcmpPinger pinger;
  EXPECT_TRUE(pinger.Ping("127.0.0.1", 64, 2).Passed());
  EXPECT_TRUE(pinger.Ping("127.0.0.1", 64, 2).Passed());  // the next sequence
  EXPECT_TRUE(pinger.Ping("localhost", 64, 2).Passed());  // by name
}

// Pingers on several threads at once, as the threads of the check pool run them.
TEST(IcmpPinger, PingersOnSeveralThreadsAllAnswered) {
  std::vector<std::thread> threads;
  std::atomic<int> passed{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      IcmpPinger pinger;
      for (int round = 0; round < 4; ++round) passed += pinger.Ping("127.0.0.1", 64, 2).Passed() ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 32);
}

// A name the name service says does not exist is the target's failure, as an unreachable host.
TEST(IcmpPinger, UnknownNameIsAFailureOfTheTarget) {
  IcmpPinger pinger;
  for (const char* host : {"no-such-host.invalid", ""}) {
    const ProbeResult result = pinger.Ping(host, 64, 2);
    EXPECT_EQ(result.kind, ProbeKind::kNameNotFound) << host;
    EXPECT_EQ(result.cause, "name not found");
    EXPECT_TRUE(result.TargetFailed());
  }
}

// The prober namespace (10.77.0.1) and the target namespace (10.77.0.2 and 10.77.0.3) joined by
// a veth pair.
class LinkedNamespaces {
 public:
  bool Setup(bool datagramSockets) {
    if (!prober_.ok()) return Fail(prober_.error());
    if (!target_.ok()) return Fail(target_.error());
    const bool linked = prober_.AddVethPair("vp0", "02:00:00:00:77:01", "vt0", "02:00:00:00:77:02") &&
                        prober_.Ip({"link", "set", "vt0", "netns", target_.name()}) &&
                        prober_.AddAddress("vp0", "10.77.0.1/24") && prober_.SetLinkUp("vp0", true);
    if (!linked) return Fail(prober_.error());
    if (!target_.AddAddress("vt0", "10.77.0.2/24") || !target_.AddAddress("vt0", "10.77.0.3/24") ||
        !target_.SetLinkUp("vt0", true)) {
      return Fail(target_.error());
    }
    if (!prober_.WaitForOperState("vp0", true)) return Fail(prober_.error());
    return Sysctl(prober_, "net.ipv4.ping_group_range", datagramSockets ? "0 2147483647" : "1 0");
  }

  // The target stops answering echo requests; its link stays up, so the prober's sends still
  // leave and only the replies are missing.
  bool SilenceTarget() { return Sysctl(target_, "net.ipv4.icmp_echo_ignore_all", "1"); }

  bool Sysctl(NetworkNamespace& ns, const std::string& key, const std::string& value) {
    const auto result = ns.RunProgram({"sysctl", "-q", "-w", key + "=" + value});
    return result.exitCode == 0 || Fail("sysctl " + key + ": " + result.err);
  }

  // Pings from inside the prober namespace; the time it took goes to `took`. `before` runs first
  // on the same thread.
  ProbeResult Ping(IcmpPinger& pinger, const std::string& host, uint8_t timeout, milliseconds* took = nullptr,
                   const std::function<void()>& before = {}) {
    ProbeResult result;
    const auto start = SteadyClock::now();
    EXPECT_TRUE(prober_.Run([&] {
      if (before) before();
      result = pinger.Ping(host, 64, timeout);
    }));
    if (took) *took = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start);
    return result;
  }

  NetworkNamespace& target() { return target_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }
  NetworkNamespace prober_;
  NetworkNamespace target_;
  std::string error_;
};

class IcmpPingerNamespaces : public ::testing::TestWithParam<bool> {};

// A target that answers passes; once it stops answering the ping fails after its time-out, as the
// target's failure.
TEST_P(IcmpPingerNamespaces, TargetUpThenDown) {
  LinkedNamespaces net;
  if (!net.Setup(GetParam())) GTEST_SKIP() << net.error();
  IcmpPinger pinger;
  EXPECT_TRUE(net.Ping(pinger, "10.77.0.2", 2).Passed());
  ASSERT_TRUE(net.SilenceTarget()) << net.error();
  milliseconds took{};
  const ProbeResult silent = net.Ping(pinger, "10.77.0.2", 1, &took);
  EXPECT_EQ(silent.kind, ProbeKind::kSilent);
  EXPECT_EQ(silent.cause, "time-out after 1 s");
  EXPECT_TRUE(silent.TargetFailed());
  EXPECT_GE(took, milliseconds(950));  // it waited for the time-out, not less
  EXPECT_LT(took, milliseconds(5000));
}

// A stop of the service ends a ping that waits for a silent target at once.
TEST_P(IcmpPingerNamespaces, AStopEndsTheWait) {
  LinkedNamespaces net;
  if (!net.Setup(GetParam())) GTEST_SKIP() << net.error();
  ASSERT_TRUE(net.SilenceTarget()) << net.error();
  IcmpPinger pinger;
  std::thread stopper([] {
    std::this_thread::sleep_for(milliseconds(300));
    stop::RaiseStop();
  });
  milliseconds took{};
  const ProbeResult result = net.Ping(pinger, "10.77.0.2", 60, &took);
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_EQ(result.kind, ProbeKind::kStopped);
  EXPECT_LT(took, milliseconds(10000));  // far below the ping's 60 s
}

// Drops CAP_NET_RAW from the calling thread (capabilities are per thread): it can open no raw
// socket any more.
bool DropRawSocketCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_NET_RAW);
  data[0].permitted &= ~(1u << CAP_NET_RAW);
  return ::syscall(SYS_capset, &header, data) == 0;
}

// With neither a ping socket (not allowed for our group) nor a raw socket (no CAP_NET_RAW) the
// ping cannot be sent: this machine's failure, with the system's reason, not the target's.
TEST(IcmpPinger, NoIcmpSocketIsNoFailureOfTheTarget) {
  LinkedNamespaces net;
  if (!net.Setup(false)) GTEST_SKIP() << net.error();
  IcmpPinger pinger;
  bool dropped = false;
  const ProbeResult result = net.Ping(pinger, "10.77.0.2", 2, nullptr, [&] { dropped = DropRawSocketCapability(); });
  ASSERT_TRUE(dropped);
  EXPECT_EQ(result.kind, ProbeKind::kCouldNotRun);
  EXPECT_EQ(result.cause, "no ICMP socket: Operation not permitted");
  EXPECT_TRUE(result.NotRun());
}

// A raw ICMP socket in the target namespace, bound to one of its addresses.
int RawSocketIn(NetworkNamespace& ns, const char* address) {
  int fd = -1;
  ns.Run([&] {
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      fd = -1;
    }
  });
  return fd;
}

// Answers one echo request as the test says: the kernel of the target namespace ignores echo
// requests, and the responder sends replies of its own, correct or not.
class Responder {
 public:
  enum class Reply { kWrongIdentifier, kWrongSequence, kOtherSender, kRequestType, kCorrect };

  Responder(NetworkNamespace& ns, std::vector<Reply> replies)
      : target_(RawSocketIn(ns, "10.77.0.2")), other_(RawSocketIn(ns, "10.77.0.3")), replies_(std::move(replies)) {
    if (ok()) thread_ = std::thread([this] { Run(); });
  }
  ~Responder() {
    if (thread_.joinable()) thread_.join();
    if (target_ >= 0) ::close(target_);
    if (other_ >= 0) ::close(other_);
  }
  bool ok() const { return target_ >= 0 && other_ >= 0; }
  // Waits until the responder is done; the number of replies it sent.
  int Finish() {
    if (thread_.joinable()) thread_.join();
    return sent_;
  }

 private:
  void Run() {
    std::array<uint8_t, 512> buffer{};
    pollfd entry{target_, POLLIN, 0};
    while (::poll(&entry, 1, 5000) == 1) {
      const ssize_t n = ::recv(target_, buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      auto icmp = IcmpOfIpv4(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
      if (icmp.size() < 8 || icmp[0] != kIcmpEchoRequest) continue;
      const std::vector<uint8_t> request(icmp.begin(), icmp.end());
      for (Reply reply : replies_) {
        Send(reply, request);
        std::this_thread::sleep_for(milliseconds(100));
      }
      return;
    }
  }

  void Send(Reply reply, std::vector<uint8_t> message) {
    message[0] = reply == Reply::kRequestType ? kIcmpEchoRequest : kIcmpEchoReply;
    if (reply == Reply::kWrongIdentifier) message[4] ^= 0x5A;
    if (reply == Reply::kWrongSequence) message[7] ^= 0x5A;
    message[2] = message[3] = 0;
    const uint16_t checksum = InternetChecksum(message);
    std::memcpy(&message[2], &checksum, 2);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    ::inet_pton(AF_INET, "10.77.0.1", &to.sin_addr);
    const int fd = reply == Reply::kOtherSender ? other_ : target_;
    if (::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent_;
  }

  int target_;
  int other_;
  std::vector<Reply> replies_;
  int sent_ = 0;
  std::thread thread_;
};

// Messages that are not this request's echo reply from the target are skipped, and the wait goes
// on: they alone fail the ping after its time-out, and a correct reply after them still counts.
TEST_P(IcmpPingerNamespaces, OnlyTheTargetsReplyToThisRequestCounts) {
  using Reply = Responder::Reply;
  const std::vector<Reply> wrong = {Reply::kWrongIdentifier, Reply::kWrongSequence, Reply::kOtherSender,
                                    Reply::kRequestType};
  LinkedNamespaces net;
  if (!net.Setup(GetParam())) GTEST_SKIP() << net.error();
  ASSERT_TRUE(net.Sysctl(net.target(), "net.ipv4.icmp_echo_ignore_all", "1")) << net.error();
  IcmpPinger pinger;
  {
    Responder responder(net.target(), wrong);
    ASSERT_TRUE(responder.ok());
    milliseconds took{};
    EXPECT_EQ(net.Ping(pinger, "10.77.0.2", 2, &took).kind, ProbeKind::kSilent);
    EXPECT_GE(took, milliseconds(1950));
    EXPECT_EQ(responder.Finish(), 4);
  }
  {
    std::vector<Reply> thenCorrect = wrong;
    thenCorrect.push_back(Reply::kCorrect);
    Responder responder(net.target(), thenCorrect);
    ASSERT_TRUE(responder.ok());
    EXPECT_TRUE(net.Ping(pinger, "10.77.0.2", 3).Passed());
    EXPECT_EQ(responder.Finish(), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(SocketKinds, IcmpPingerNamespaces, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "PingSocket" : "RawSocket"; });

}  // namespace
}  // namespace velmora::probes
