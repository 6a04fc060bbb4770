#pragma once
// The data the standby link's messages carry besides their codes, each layout written once for
// both ends: the role a standby names to its active (HA_INIT, HA_INIT_TAKEN_OVER and
// HA_FAILBACK_OK: the server's fail-over procedure, its production address and mask), and the
// address and mask an active answers HA_READY with for FAILOVER_QUERY_IP. Little-endian u32s;
// addresses in network byte order.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::pair {

struct RoleData {
  uint32_t procedure = 0;
  uint32_t address = 0;
  uint32_t mask = 0;
};

struct AddressData {
  uint32_t address = 0;
  uint32_t mask = 0;
};

std::vector<uint8_t> WriteRoleData(const RoleData& role);
// Nothing when the data holds less than the three numbers; bytes after them are ignored.
std::optional<RoleData> ReadRoleData(std::span<const uint8_t> data);

std::vector<uint8_t> WriteAddressData(const AddressData& address);
// Nothing when the data holds less than the two numbers.
std::optional<AddressData> ReadAddressData(std::span<const uint8_t> data);

}  // namespace velmora::pair
