#pragma once
// The settings record of the SNMP address source, shared by its worker and its view.
// Little-endian: five texts, each a 32-bit length and that many bytes without a terminating zero
// (no bytes when the length is below 1), in this order: agent address, community, OID, interface
// MAC text, interface description; then mode (u32), request (u32), selector (u32) and entry
// number (i32).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::source {

enum SnmpMode : uint32_t {
  kSnmpObjectByOid = 0,  // the value of one object named by its OID
  kSnmpMib2Lookup = 1,   // the address of a router interface found through the MIB-II tables
};

enum SnmpRequest : uint32_t {
  kSnmpGet = 0,
  kSnmpGetNext = 1,
};

enum SnmpSelector : uint32_t {
  kSnmpByEntryNumber = 1,  // the interface's position in the walk of the interface table
  kSnmpByMac = 2,          // its physical address, as upper-case hexadecimal
  kSnmpByDescription = 3,  // its description, compared exactly
};

inline constexpr size_t kSnmpMaxText = 259;

struct SnmpSettings {
  std::string agent;  // host or dotted address, optionally ":" and a port
  std::string community;
  std::string oid;  // dotted, beginning with "."
  std::string mac;
  std::string description;
  uint32_t mode = kSnmpObjectByOid;
  uint32_t request = kSnmpGet;
  uint32_t selector = 0;
  int32_t entryNumber = 0;

  bool operator==(const SnmpSettings&) const = default;
};

// Reads a record; nullopt when it ends before a field is whole. A text whose length is below 1
// reads as empty; a longer text keeps at most kSnmpMaxText characters.
std::optional<SnmpSettings> ReadSnmpSettings(std::span<const uint8_t> record);

// Writes a record (texts cut to kSnmpMaxText characters).
std::vector<uint8_t> WriteSnmpSettings(const SnmpSettings& settings);

}  // namespace velmora::source
