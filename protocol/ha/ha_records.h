#pragma once
// The records of a high-availability pair as they are stored in Activ.dat and Stdby.dat and
// travel to and from the console: the active role's settings, the standby role's settings with
// the monitored servers it may take over, and the checks bound to each server. Plain values and
// their byte layout (little-endian, no padding); the locked records the service keeps are in
// ha_data.h.
//
// Texts are fixed fields copied whole, so a record read and written again gives back the same
// bytes; a text ends at its first zero when it is used as a name.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/persist/le_writer.h"

namespace velmora::ha {

// How a standby takes a monitored server over.
enum FailoverProcedure : uint32_t {
  FAILOVER_DNS = 0,       // by switching the server's dynamic-DNS account to itself
  FAILOVER_ADD_IP = 1,    // by adding the extra production address that the active drops
  FAILOVER_QUERY_IP = 2,  // by adding the address the active's interface reported at connect
};

inline constexpr uint32_t kDefaultStandbyPort = 42556;
inline constexpr size_t kActiveRecordSize = 208;
inline constexpr size_t kStandbyHeaderSize = 83;  // up to and with the server count
inline constexpr size_t kServerEntrySize = 277;   // without its bound checks
inline constexpr size_t kBoundCheckSize = 12;
// Counts a damaged record may promise are cut to this many entries.
inline constexpr uint32_t kMaxRecordEntries = 1024;

using NameText = std::array<char, 128>;
using MacText = std::array<char, 64>;

// The text of a fixed field up to its first zero.
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field.data(), n);
}
// A fixed field holding `text` (cut to N - 1 bytes so that a zero always ends it).
template <size_t N>
std::array<char, N> MakeField(std::string_view text) {
  std::array<char, N> field{};
  for (size_t i = 0; i < text.size() && i + 1 < N; ++i) field[i] = text[i];
  return field;
}

struct BoundCheck {
  uint32_t failureCount = 0;  // not stored
  uint32_t key = 0;
  uint32_t threshold = 1;
  uint32_t checkKind = 0xFFFFFFFF;
  bool operator==(const BoundCheck&) const = default;
};

struct MonitoredServer {
  uint32_t version = 1;
  NameText name{};
  uint32_t procedure = FAILOVER_DNS;
  NameText dnsAccount{};
  uint32_t address = 0;  // network byte order
  uint32_t mask = 0;     // network byte order
  std::vector<BoundCheck> boundChecks;
  uint32_t sessionId = 0;        // not stored: the standby session of the connected active
  uint32_t takeoverContext = 0;  // not stored: the address this standby added at the take-over
  uint8_t takenOver = 0;

  std::string Name() const { return FieldText(name); }
  // An exact, case-sensitive comparison of the zero-terminated name.
  bool NameIs(std::string_view other) const { return Name() == other; }
  // Counts a failure of the check with `key`: true when this server binds it and its count now
  // exceeds the threshold. A server that is taken over or binds nothing counts nothing.
  bool CheckFailed(uint32_t key);
  // After a fail-back: not taken over, every failure count 0.
  void ResetAfterFailback();
  bool operator==(const MonitoredServer&) const = default;
};

struct ActiveFields {
  uint32_t version = 1;
  uint32_t standbyPort = kDefaultStandbyPort;
  uint32_t standbyAddress = 0;  // network byte order
  uint8_t shutdownAtFailover = 0;
  uint8_t reserved = 0;
  uint8_t connectAtStartup = 0;
  uint8_t useComputerName = 0;
  NameText computerId{};
  MacText interfaceMac{};
  bool operator==(const ActiveFields&) const = default;
};

struct StandbyFields {
  uint32_t version = 1;
  uint8_t listenAtStartup = 0;
  uint8_t updateAllDns = 0;
  uint8_t reserved = 0;
  uint32_t port = kDefaultStandbyPort;
  uint32_t listenAddress = 0;  // network byte order; 0 = every address
  MacText interfaceMac{};
  std::vector<MonitoredServer> servers;
  bool operator==(const StandbyFields&) const = default;
};

// Writing stores the reserved byte as 0. Reading drops the version and the reserved byte; a short
// input fills what it holds (a field cut short takes the bytes that are there) and leaves the
// rest at the defaults; entries its counts promise beyond the input are appended with their
// defaults, up to kMaxRecordEntries (a negative count reads as 0).
void WriteActive(persist::LeWriter& w, const ActiveFields& fields);
ActiveFields ReadActive(std::span<const uint8_t> bytes);
void WriteStandby(persist::LeWriter& w, const StandbyFields& fields);
StandbyFields ReadStandby(std::span<const uint8_t> bytes);

}  // namespace velmora::ha
