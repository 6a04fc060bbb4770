/*
 * Builds Ethernet/IPv4 ARP packets and broadcasts them on one interface. Gratuitous packets repeat
 * an address as both sender and target; probes ask for an address without claiming it. ArpPacket
 * lays out the fields, GratuitousArp and ArpProbe fill them, and SendArpToLink sends a batch
 * through one short-lived packet socket.
 */
#include "platform/netif/gratuitous_arp.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace velmora::netif {

namespace {

constexpr uint16_t kIpv4Protocol = ETHERTYPE_IP;

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// The address is already in network order, so its bytes are copied as they lie in memory.
void PutAddress(std::vector<uint8_t>& out, uint32_t networkOrder) {
  uint8_t octets[4];
  std::memcpy(octets, &networkOrder, sizeof octets);
  out.insert(out.end(), octets, octets + sizeof octets);
}

// An Ethernet/IPv4 ARP packet.
std::vector<uint8_t> ArpPacket(uint16_t operation, const HardwareAddress& sender, uint32_t senderAddress,
                               const HardwareAddress& target, uint32_t targetAddress) {
  std::vector<uint8_t> packet;
  packet.reserve(kArpPacketSize);
  PutU16(packet, ARPHRD_ETHER);
  PutU16(packet, kIpv4Protocol);
  packet.push_back(static_cast<uint8_t>(sender.size()));
  packet.push_back(sizeof senderAddress);
  PutU16(packet, operation);
  packet.insert(packet.end(), sender.begin(), sender.end());
  PutAddress(packet, senderAddress);
  packet.insert(packet.end(), target.begin(), target.end());
  PutAddress(packet, targetAddress);
  return packet;
}

}  // namespace

std::vector<uint8_t> GratuitousArp(uint16_t operation, const HardwareAddress& hardware, uint32_t address) {
  // A request leaves the target hardware zero and a reply repeats the sender's. Both name the
  // address as sender and target, which is what HeardArp::Announces tests.
  return ArpPacket(operation, hardware, address, operation == kArpReply ? hardware : HardwareAddress{}, address);
}

bool SendArpToLink(uint32_t index, const std::vector<std::vector<uint8_t>>& packets) {
  // A datagram packet socket: the kernel puts the link header around each packet.
  const int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
  if (fd < 0) return false;
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_protocol = htons(ETH_P_ARP);
  to.sll_ifindex = static_cast<int>(index);
  to.sll_halen = static_cast<unsigned char>(HardwareAddress{}.size());
  std::memset(to.sll_addr, 0xFF, to.sll_halen);  // the link's broadcast address
  bool sent = true;
  for (const auto& packet : packets) {
    // Once a send fails or comes up short, the && skips every later send and the result stays
    // false.
    sent = sent && ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                       static_cast<ssize_t>(packet.size());
  }
  ::close(fd);
  return sent;
}

bool SendGratuitousArp(uint32_t index, const HardwareAddress& hardware, uint32_t address) {
  std::vector<std::vector<uint8_t>> packets;
  for (int round = 0; round < kGratuitousArpRounds; ++round) {
    // Each round adds a request and then a reply, so the batch holds two packets per round.
    for (const uint16_t operation : {kArpRequest, kArpReply}) {
      packets.push_back(GratuitousArp(operation, hardware, address));
    }
  }
  return SendArpToLink(index, packets);
}

std::vector<uint8_t> ArpProbe(const HardwareAddress& hardware, uint32_t address) {
  // A sender address of 0 asks who holds the address without claiming it for this machine.
  return ArpPacket(kArpRequest, hardware, 0, HardwareAddress{}, address);
}

bool SendArpProbe(uint32_t index, const HardwareAddress& hardware, uint32_t address) {
  return SendArpToLink(index, {ArpProbe(hardware, address)});
}

}  // namespace velmora::netif
