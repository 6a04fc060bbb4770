/*
 * Decodes Ethernet/IPv4 ARP packets and opens a packet socket bound to one interface that yields
 * them. OpenArpWatch makes a datagram socket for ARP, so packets arrive without their link header,
 * and binds it to the interface. PacketArpWatch owns the descriptor. Take drains it without
 * blocking, drops outgoing packets and those of other interfaces, and hands each remaining packet
 * to ParseArp.
 */
#include "platform/netif/arp_watch.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>

namespace velmora::netif {

namespace {

constexpr uint8_t kIpv4AddressSize = 4;
// Packets taken per call at most, so that a flood cannot hold the caller.
constexpr size_t kMaxTakenAtOnce = 64;

uint16_t U16At(std::span<const uint8_t> bytes, size_t at) {
  // Reads two bytes big-endian, as ARP fields are sent: bytes 0x00 0x01 give 1.
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

class PacketArpWatch final : public ArpWatch {
 public:
  PacketArpWatch(int fd, uint32_t index) : fd_(fd), index_(index) {}
  ~PacketArpWatch() override { ::close(fd_); }
  PacketArpWatch(const PacketArpWatch&) = delete;
  PacketArpWatch& operator=(const PacketArpWatch&) = delete;

  int Handle() const override { return fd_; }

  std::vector<HeardArp> Take() override {
    std::vector<HeardArp> heard;
    uint8_t packet[256];
    for (size_t n = 0; n < kMaxTakenAtOnce; ++n) {
      sockaddr_ll from{};
      socklen_t fromSize = sizeof from;
      const ssize_t size =
          ::recvfrom(fd_, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
      // With MSG_DONTWAIT an empty queue makes recvfrom fail, which ends the loop; any other error
      // ends it too.
      if (size < 0) break;
      // Packets of other interfaces may come before the socket was bound; this machine's own go out.
      if (from.sll_pkttype == PACKET_OUTGOING || from.sll_ifindex != static_cast<int>(index_)) continue;
      if (const auto arp = ParseArp({packet, static_cast<size_t>(size)})) heard.push_back(*arp);
    }
    return heard;
  }

 private:
  int fd_;
  uint32_t index_;
};

}  // namespace

std::optional<HeardArp> ParseArp(std::span<const uint8_t> packet) {
  HeardArp arp;
  // Field offsets: hardware type 0, protocol 2, the two address lengths 4 and 5, operation 6,
  // sender hardware 8, sender address 14, target hardware 18 and target address 24. The size check
  // covers the last read.
  if (packet.size() < kArpPacketSize || U16At(packet, 0) != ARPHRD_ETHER || U16At(packet, 2) != ETHERTYPE_IP ||
      packet[4] != arp.senderHardware.size() || packet[5] != kIpv4AddressSize) {
    return std::nullopt;
  }
  arp.operation = U16At(packet, 6);
  std::memcpy(arp.senderHardware.data(), &packet[8], arp.senderHardware.size());
  std::memcpy(&arp.sender, &packet[14], kIpv4AddressSize);
  std::memcpy(arp.targetHardware.data(), &packet[18], arp.targetHardware.size());
  std::memcpy(&arp.target, &packet[24], kIpv4AddressSize);
  return arp;
}

std::unique_ptr<ArpWatch> OpenArpWatch(uint32_t index) {
  // Index 0 is refused, and the index must fit the int field sll_ifindex of sockaddr_ll.
  if (index == 0 || index > static_cast<uint32_t>(std::numeric_limits<int>::max())) return nullptr;
  const int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ARP));
  if (fd < 0) return nullptr;
  sockaddr_ll at{};
  at.sll_family = AF_PACKET;
  at.sll_protocol = htons(ETH_P_ARP);
  at.sll_ifindex = static_cast<int>(index);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PacketArpWatch>(fd, index);
}

}  // namespace velmora::netif
