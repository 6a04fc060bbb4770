#pragma once
// Listening to ARP on one interface: the requests and replies that other machines on the link
// send. A machine that holds an address learns from them that another one announces the same
// address (the address conflict of RFC 5227), as when a standby takes a production address over.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/netif/gratuitous_arp.h"

namespace velmora::netif {

// One ARP packet for Ethernet hardware and IPv4 addresses (addresses in network byte order).
struct HeardArp {
  uint16_t operation = 0;  // kArpRequest or kArpReply
  HardwareAddress senderHardware{};
  uint32_t sender = 0;
  HardwareAddress targetHardware{};
  uint32_t target = 0;
  // An announcement of the sender's address: sender and target address are the same.
  bool Announces(uint32_t address) const { return sender == address && target == address; }
  bool operator==(const HeardArp&) const = default;
};

// The packet (without its link header); nothing when it is no Ethernet/IPv4 ARP packet.
std::optional<HeardArp> ParseArp(std::span<const uint8_t> packet);

class ArpWatch {
 public:
  virtual ~ArpWatch() = default;
  // Readable while heard packets wait to be taken.
  virtual int Handle() const = 0;
  // The packets heard since the last call, without waiting (a bounded number per call).
  virtual std::vector<HeardArp> Take() = 0;
};

// A watch over a packet socket of the calling thread's network namespace, on the interface with
// that index; packets this machine sends are left out. Null when the socket cannot be made.
std::unique_ptr<ArpWatch> OpenArpWatch(uint32_t index);

}  // namespace velmora::netif
