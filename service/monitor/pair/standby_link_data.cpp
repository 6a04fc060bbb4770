/*
 * Packs the procedure, address and mask, or just the address and mask, as little-endian u32 fields
 * in that order, and reads them back in the same order.
 */
#include "service/monitor/pair/standby_link_data.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::pair {

std::vector<uint8_t> WriteRoleData(const RoleData& role) {
  persist::LeWriter w;
  w.WriteU32(role.procedure);
  w.WriteU32(role.address);
  w.WriteU32(role.mask);
  return w.Take();
}

std::optional<RoleData> ReadRoleData(std::span<const uint8_t> data) {
  persist::LeReader r(data);
  RoleData role;
  // Only too few bytes give nullopt; unlike ReadReleaseState, bytes left over after the fields are
  // not refused, and the procedure is not checked.
  if (!r.ReadU32(role.procedure) || !r.ReadU32(role.address) || !r.ReadU32(role.mask)) return std::nullopt;
  return role;
}

std::vector<uint8_t> WriteAddressData(const AddressData& address) {
  persist::LeWriter w;
  w.WriteU32(address.address);
  w.WriteU32(address.mask);
  return w.Take();
}

std::optional<AddressData> ReadAddressData(std::span<const uint8_t> data) {
  persist::LeReader r(data);
  AddressData address;
  if (!r.ReadU32(address.address) || !r.ReadU32(address.mask)) return std::nullopt;
  return address;
}

}  // namespace velmora::pair
