#pragma once
// Gratuitous ARP: the unsolicited ARP request and reply with which a machine tells its network
// that an IPv4 address is now at its own hardware address. Neighbours that hold the address in
// their caches switch to the new hardware address at once instead of when their entry expires.
// Fail-over daemons send a few of them whenever an address moves between machines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::netif {

// Request and reply pairs sent per announcement, back to back.
inline constexpr int kGratuitousArpRounds = 3;

// ARP operations.
inline constexpr uint16_t kArpRequest = 1;
inline constexpr uint16_t kArpReply = 2;
inline constexpr size_t kArpPacketSize = 28;  // Ethernet hardware, IPv4 protocol

using HardwareAddress = std::array<uint8_t, 6>;

// One ARP packet announcing `address` (network byte order) at `hardware`: the address is both
// sender and target; a request leaves the target hardware address zero, a reply repeats the
// sender's (the form receivers take as gratuitous).
std::vector<uint8_t> GratuitousArp(uint16_t operation, const HardwareAddress& hardware, uint32_t address);

// Sends the announcements for `address` to the link's broadcast address on the interface with
// that index, over a packet socket of the calling thread's network namespace; false when the
// socket cannot be made or a packet is not sent.
bool SendGratuitousArp(uint32_t index, const HardwareAddress& hardware, uint32_t address);

// An ARP probe for `address` from `hardware` (RFC 5227 section 2.1.1): a request whose sender
// address is 0, so that no neighbour learns anything from it. Any machine that holds the address
// answers with a reply to `hardware`; the prober may hold the address itself meanwhile.
std::vector<uint8_t> ArpProbe(const HardwareAddress& hardware, uint32_t address);

// Sends one probe to the link's broadcast address on the interface with that index, as
// SendGratuitousArp sends its announcements.
bool SendArpProbe(uint32_t index, const HardwareAddress& hardware, uint32_t address);

// Sends ARP packets, in order, to the link's broadcast address on the interface with that index.
bool SendArpToLink(uint32_t index, const std::vector<std::vector<uint8_t>>& packets);

}  // namespace velmora::netif
