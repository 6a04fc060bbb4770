#pragma once
// The addresses a standby added to its own interface when it took a monitored server over, as
// kept in a small state file of the service's own (Takeover.dat beside Stdby.dat). The address
// contexts of the running process are lost with it; this file lets a restarted standby find the
// addresses it added, so that it can give them back at the fail-back. An entry is written before
// its address is added, so that a take-over cut short is found too.
//
// Layout (little-endian): u32 version (1), u32 count, then per entry the server's name as a
// length-prefixed text, u32 interface index, u32 address and u32 mask (network byte order).

#include <cstdint>
#include <optional>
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
// The entries the bytes hold; nothing when the bytes are damaged: another version, more entries
// than `maxEntries` (one per monitored server), an entry cut short or bytes left over.
std::optional<std::vector<TakenOverAddress>> ReadTakenOverAddresses(std::span<const uint8_t> bytes,
                                                                    size_t maxEntries);

}  // namespace velmora::pair
