#include "testsupport/netns/arp_capture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace velmora::testing {

namespace {

constexpr size_t kArpSize = 28;

bool Parse(const uint8_t* p, size_t size, ArpPacket& out) {
  // Ethernet hardware (1), IPv4 (0x0800), address lengths 6 and 4.
  if (size < kArpSize || p[0] != 0 || p[1] != 1 || p[2] != 0x08 || p[3] != 0x00 || p[4] != 6 || p[5] != 4) {
    return false;
  }
  out.operation = static_cast<uint16_t>(p[6] << 8 | p[7]);
  std::memcpy(out.senderHardware.data(), p + 8, 6);
  std::memcpy(&out.sender, p + 14, 4);
  std::memcpy(out.targetHardware.data(), p + 18, 6);
  std::memcpy(&out.target, p + 24, 4);
  return true;
}

}  // namespace

ArpCapture::ArpCapture(NetworkNamespace& ns, const std::string& interface) {
  const uint32_t index = ns.IndexOf(interface);
  if (index == 0) return;
  ns.Run([&] {
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
    if (fd_ < 0) return;
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ARP);
    at.sll_ifindex = static_cast<int>(index);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  });
}

ArpCapture::~ArpCapture() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<ArpPacket> ArpCapture::Announcements(uint32_t address, size_t count, std::chrono::milliseconds timeout) {
  std::vector<ArpPacket> heard;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0 && heard.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t packet[256];
    const ssize_t n = ::recv(fd_, packet, sizeof packet, 0);
    ArpPacket arp;
    if (n > 0 && Parse(packet, static_cast<size_t>(n), arp) && arp.Announces(address)) heard.push_back(arp);
  }
  return heard;
}

}  // namespace velmora::testing
