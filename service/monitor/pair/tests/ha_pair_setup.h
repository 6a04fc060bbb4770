#pragma once
// What the namespace tests and the fail-over benchmark share: the pair's network (an active's, a
// standby's and a client's namespace, the production network bridged in the client's), the
// pair's records, writing a node's settings under the machine root in force, reading whether an
// interface holds the production address, a client that keeps connecting to it, a host announcing
// an address, and a port blocked.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/netif/gratuitous_arp.h"
#include "platform/netif/netif.h"
#include "platform/persist/atomic_file.h"
#include "service/engine/settings/service_settings.h"
#include "service/monitor/pair/link_key.h"
#include "protocol/ha/ha_records.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::pair {

inline constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
inline constexpr uint16_t kStandbyPort = 42556;
inline constexpr const char* kProductionText = "10.77.0.100";
inline const uint32_t kProduction = testing::Ipv4(kProductionText);
inline const uint32_t kMask = testing::Ipv4("255.255.255.0");
// The standby's address the active links to: on the production network, or on a link network of
// its own between the two machines.
inline constexpr const char* kStandbyOnProduction = "10.77.0.2";
inline constexpr const char* kStandbyOnLinkNetwork = "10.78.0.2";

// The active (vA, 02:00:00:00:00:0a, 10.77.0.1) and the standby (vS, 02:00:00:00:00:0b,
// 10.77.0.2) in namespaces of their own, each joined by a veth pair to a bridge in the client's
// namespace (br0, 10.77.0.3): the production network. With a link network, a second veth pair
// joins the two machines directly (lA 10.78.0.1, lS 10.78.0.2), so that the link can be cut while
// the production network stays.
struct PairNetwork {
  enum class Link { kOverProduction, kOwnNetwork };
  // How soon the client asks again for an address nobody answered for: after the kernel's usual
  // second, or at once (for timing how soon a moved address is answered again).
  enum class ClientArp { kUsual, kFastRetry };

  testing::NetworkNamespace a, s, c;
  bool ok = false;
  std::string error;

  explicit PairNetwork(Link link = Link::kOverProduction, ClientArp arp = ClientArp::kUsual) {
    const bool linkNetwork = link == Link::kOwnNetwork;
    if (!a.ok() || !s.ok() || !c.ok()) {
      error = a.error();
      return;
    }
    ok = a.AddVethPair("vA", "02:00:00:00:00:0a", "cA", "02:00:00:00:00:1a") &&
         a.Ip({"link", "set", "cA", "netns", c.name()}) &&
         s.AddVethPair("vS", "02:00:00:00:00:0b", "cS", "02:00:00:00:00:1b") &&
         s.Ip({"link", "set", "cS", "netns", c.name()}) && c.Ip({"link", "add", "br0", "type", "bridge"}) &&
         c.Ip({"link", "set", "cA", "master", "br0"}) && c.Ip({"link", "set", "cS", "master", "br0"}) &&
         c.SetLinkUp("cA", true) && c.SetLinkUp("cS", true) && c.SetLinkUp("br0", true) &&
         c.AddAddress("br0", "10.77.0.3/24") && a.AddAddress("vA", "10.77.0.1/24") && a.SetLinkUp("vA", true) &&
         s.AddAddress("vS", "10.77.0.2/24") && s.SetLinkUp("vS", true);
    if (ok && linkNetwork) {
      ok = a.AddVethPair("lA", "02:00:00:00:01:0a", "lS", "02:00:00:00:01:0b") &&
           a.Ip({"link", "set", "lS", "netns", s.name()}) && a.AddAddress("lA", "10.78.0.1/24") &&
           a.SetLinkUp("lA", true) && s.AddAddress("lS", "10.78.0.2/24") && s.SetLinkUp("lS", true);
    }
    if (ok && arp == ClientArp::kFastRetry) {
      ok = c.RunProgram({"/usr/sbin/sysctl", "-q", "-w", "net.ipv4.neigh.br0.retrans_time_ms=10"}).exitCode == 0;
    }
    ok = ok && a.WaitForOperState("vA", true) && s.WaitForOperState("vS", true) && c.WaitForOperState("br0", true);
    if (!ok) error = a.error() + s.error() + c.error();
  }
};

// A client in `ns` that connects to the production address every 10 ms, on a port nobody listens
// on: whoever holds the address answers (refuses) within 50 ms, or nobody does. An outage runs
// from a try that is not answered to the next one that is; the client keeps the longest. (A
// client thread that the machine did not run for a while tried nothing, and missed nothing.)
class ProductionClient {
 public:
  static constexpr uint16_t kClosedPort = 9;

  explicit ProductionClient(testing::NetworkNamespace& ns) : thread_([this, &ns] { ns.Run([this] { Run(); }); }) {}
  ~ProductionClient() {
    stop_ = true;
    thread_.join();
  }
  ProductionClient(const ProductionClient&) = delete;
  ProductionClient& operator=(const ProductionClient&) = delete;

  size_t Answers() const { return answers_.load(); }
  // The longest outage so far, one still under way included.
  std::chrono::milliseconds LongestOutage() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outageSince_) return longest_;
    return std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *outageSince_));
  }

 private:
  using Clock = std::chrono::steady_clock;

  static bool Answered() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kClosedPort);
    to.sin_addr.s_addr = kProduction;
    bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    if (!answered && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      answered = ::poll(&p, 1, 50) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                 (error == 0 || error == ECONNREFUSED);
    } else if (!answered) {
      answered = errno == ECONNREFUSED;
    }
    ::close(fd);
    return answered;
  }

  void Run() {
    while (!stop_) {
      const auto tried = Clock::now();
      const bool answered = Answered();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!answered && !outageSince_) outageSince_ = tried;
        if (answered && outageSince_) {
          longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(tried - *outageSince_));
          outageSince_.reset();
        }
      }
      if (answered) ++answers_;
      std::this_thread::sleep_until(tried + std::chrono::milliseconds(10));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<size_t> answers_{0};
  std::mutex mutex_;
  std::optional<Clock::time_point> outageSince_;
  std::chrono::milliseconds longest_{0};
  std::thread thread_;
};

// The standby watches "web-1" (veth 02:00:00:00:00:0b) and listens from the start.
inline ha::StandbyFields StandbyRecord(uint32_t procedure) {
  ha::StandbyFields f;
  f.listenAtStartup = 1;
  f.port = kStandbyPort;
  f.interfaceMac = ha::MakeField<64>("02000000000B");
  ha::MonitoredServer s;
  s.name = ha::MakeField<128>("web-1");
  s.dnsAccount = ha::MakeField<128>("home");
  s.procedure = procedure;
  s.address = kProduction;
  s.mask = kMask;
  f.servers = {s};
  return f;
}

// The active (veth 02:00:00:00:00:0a) connects to its standby from the start.
inline ha::ActiveFields ActiveRecord(const std::string& id, const char* standby = kStandbyOnProduction) {
  ha::ActiveFields f;
  f.standbyAddress = testing::Ipv4(standby);
  f.standbyPort = kStandbyPort;
  f.connectAtStartup = 1;
  f.computerId = ha::MakeField<128>(id);
  f.interfaceMac = ha::MakeField<64>("02000000000A");
  return f;
}

// Writes a node's mode, key and record under the machine root in force.
inline bool Configure(uint32_t mode, const std::string& key, const std::vector<uint8_t>& record, const char* file) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.SetHaMode(mode);
  return settings.Save() && machine::EnsureFolder(machine::RegistryFolder(), 0755) &&
         persist::WriteFileAtomic(LinkKeyPath(), key, 0600) &&
         persist::WriteFileAtomic(settings.GetDataFolder() + file, record);
}

// Whether the interface holds the address with a /24 mask, read over netlink in its namespace.
inline bool HoldsAddress(testing::NetworkNamespace& ns, const std::string& interface, uint32_t address) {
  const uint32_t index = ns.IndexOf(interface);
  bool found = false;
  ns.Run([&] {
    std::vector<netif::Address> addresses;
    if (!netif::SystemNetif().ListAddresses(addresses)) return;
    for (const auto& a : addresses) {
      if (a.index == index && a.address == address && a.prefixLength == 24) found = true;
    }
  });
  return found;
}

// Whether the interface holds the production address.
inline bool HoldsProduction(testing::NetworkNamespace& ns, const std::string& interface) {
  return HoldsAddress(ns, interface, kProduction);
}

// Announces `address` from the interface of the namespace, as a host that takes it would: one
// gratuitous ARP request and one reply from the interface's hardware address.
inline bool AnnounceFrom(testing::NetworkNamespace& ns, const std::string& interface, uint32_t address) {
  const uint32_t index = ns.IndexOf(interface);
  bool sent = false;
  ns.Run([&] {
    netif::Interface row;
    netif::HardwareAddress hardware;
    if (!netif::SystemNetif().GetInterface(index, row) || row.hardwareAddress.size() != hardware.size()) return;
    std::copy(row.hardwareAddress.begin(), row.hardwareAddress.end(), hardware.begin());
    sent = netif::SendArpToLink(index, {netif::GratuitousArp(netif::kArpRequest, hardware, address),
                                        netif::GratuitousArp(netif::kArpReply, hardware, address)});
  });
  return sent;
}

// Drops every TCP packet of the namespace to or from `port`, both ways, by routing rules that
// come before the local table: the connections on the port go silent while all else passes.
inline bool BlockPort(testing::NetworkNamespace& ns, uint16_t port) {
  const std::string number = std::to_string(port);
  return ns.Ip({"rule", "add", "pref", "100", "lookup", "local"}) && ns.Ip({"rule", "del", "pref", "0"}) &&
         ns.Ip({"rule", "add", "pref", "10", "ipproto", "tcp", "dport", number, "blackhole"}) &&
         ns.Ip({"rule", "add", "pref", "11", "ipproto", "tcp", "sport", number, "blackhole"});
}

// Looks every 10 ms whether both machines hold the production address, and keeps the longest
// time they did in a row.
class BothHoldWatch {
 public:
  BothHoldWatch(testing::NetworkNamespace& a, testing::NetworkNamespace& s)
      : thread_([this, &a, &s] {
          bool held = false;
          auto since = std::chrono::steady_clock::now();
          while (!stop_) {
            const bool both = HoldsProduction(a, "vA") && HoldsProduction(s, "vS");
            const auto now = std::chrono::steady_clock::now();
            if (both && held) {
              std::lock_guard<std::mutex> lock(mutex_);
              longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(now - since));
            } else if (both) {
              since = now;
            }
            held = both;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~BothHoldWatch() {
    stop_ = true;
    thread_.join();
  }
  BothHoldWatch(const BothHoldWatch&) = delete;
  BothHoldWatch& operator=(const BothHoldWatch&) = delete;

  std::chrono::milliseconds Longest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return longest_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::chrono::milliseconds longest_{0};
  std::thread thread_;
};

// Idle connections to the standby port from `addresses` source addresses (10.79.x.y, on the
// loopback interface of the namespace they come from, routed by the standby through 10.77.0.1),
// `sockets` in all, each connected again as soon as the standby drops it.
class IdleCrowd {
 public:
  IdleCrowd(testing::NetworkNamespace& from, testing::NetworkNamespace& standby, int sockets, int addresses)
      : sockets_(sockets) {
    const std::string batch =
        (std::filesystem::temp_directory_path() / ("velmora-crowd-" + std::to_string(::getpid()) + ".ip")).string();
    std::string lines;
    for (int i = 0; i < addresses; ++i) {
      const std::string address = "10.79." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
      lines += "address add " + address + "/32 dev lo\n";
      sources_.push_back(testing::Ipv4(address.c_str()));
    }
    ok_ = persist::WriteFileAtomic(batch, lines) && from.Ip({"-batch", batch}) &&
          standby.Ip({"route", "add", "10.79.0.0/16", "via", "10.77.0.1"});
    ::unlink(batch.c_str());
    if (ok_) thread_ = std::thread([this, &from] { from.Run([this] { Run(); }); });
  }
  ~IdleCrowd() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  size_t Connects() const { return connects_.load(); }

 private:
  int Open(uint32_t source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = source;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kStandbyPort);
    to.sin_addr.s_addr = testing::Ipv4(kStandbyOnProduction);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ++connects_;
    return fd;
  }
  void Run() {
    std::vector<pollfd> fds;
    for (int i = 0; i < sockets_; ++i) fds.push_back({Open(sources_[i % sources_.size()]), POLLIN | POLLRDHUP, 0});
    while (!stop_) {
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        char byte;
        if (!(fds[i].revents & (POLLERR | POLLHUP | POLLRDHUP)) && ::recv(fds[i].fd, &byte, 1, MSG_DONTWAIT) != 0)
          continue;
        ::close(fds[i].fd);  // dropped by the standby: back at once
        fds[i].fd = Open(sources_[i % sources_.size()]);
      }
    }
    for (const auto& p : fds) ::close(p.fd);
  }

  const int sockets_;
  std::vector<uint32_t> sources_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> connects_{0};
  std::thread thread_;
};

}  // namespace velmora::pair
