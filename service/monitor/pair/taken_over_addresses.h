#pragma once
// The addresses a standby added to its own interface when it took a monitored server over, as
// kept in a small state file of the service's own (Takeover.dat beside Stdby.dat). The address
// contexts of the running process are lost with it; this file lets a restarted standby find the
// addresses it added, so that it can give them back at the fail-back.
//
// Layout (little-endian): u32 version (1), u32 count, then per entry the server's name as a
// length-prefixed text, u32 interface index, u32 address and u32 mask (network byte order).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::pair {

inline constexpr const char* kTakenOverFile = "Takeover.dat";

struct TakenOverAddress {
  std::string server;    // the monitored server's name
  uint32_t index = 0;    // the interface that received the address
  uint32_t address = 0;  // network byte order
  uint32_t mask = 0;     // network byte order
  bool operator==(const TakenOverAddress&) const = default;
};

std::vector<uint8_t> WriteTakenOverAddresses(const std::vector<TakenOverAddress>& entries);
// The whole entries the bytes hold; an entry cut short, and what follows it, are dropped.
std::vector<TakenOverAddress> ReadTakenOverAddresses(std::span<const uint8_t> bytes);

}  // namespace velmora::pair
