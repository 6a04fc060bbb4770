#pragma once
// The settings record of the local-interface address source, shared by its worker and its view.
// Little-endian, 80 bytes and then the filter text:
//
//   offset  size  field
//        0     2  mode (u16): 0 first address, 1 first address matching the filter, 2 fixed address
//        2     4  fixed address (network byte order)
//        6     4  fixed address's mask (network byte order)
//       10     1  add the fixed address to the interface when it is missing
//       11    32  primary interface MAC text, zero-terminated within the field
//       43     1  use the secondary interface when the primary one is not operational
//       44    32  secondary interface MAC text, zero-terminated within the field
//       76     4  filter text length N (i32; no bytes follow when N < 1)
//       80     N  filter text without a terminating zero, such as "192.168.*.*"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::source {

enum LocalMode : uint16_t {
  kLocalFirstAddress = 0,
  kLocalFilteredAddress = 1,
  kLocalFixedAddress = 2,
};

inline constexpr size_t kLocalRecordFixedSize = 80;
inline constexpr size_t kLocalMacFieldSize = 32;
inline constexpr size_t kLocalMaxMacText = kLocalMacFieldSize - 1;
inline constexpr size_t kLocalMaxFilterText = 259;

struct LocalSettings {
  uint16_t mode = kLocalFirstAddress;
  uint32_t fixedAddress = 0;  // network byte order
  uint32_t fixedMask = 0;     // network byte order
  bool addIfMissing = false;
  std::string primaryMac;  // at most kLocalMaxMacText characters
  bool useSecondary = false;
  std::string secondaryMac;
  std::string filter;  // empty when the record holds none (N < 1)

  bool operator==(const LocalSettings&) const = default;
};

// Reads a record; nullopt when it ends before its 80 fixed bytes or before the N bytes of its
// filter. A MAC text keeps at most kLocalMaxMacText characters and the filter at most
// kLocalMaxFilterText; a flag byte other than 0 is set.
std::optional<LocalSettings> ReadLocalSettings(std::span<const uint8_t> record);

// Writes a record (MAC texts cut to fit their fields, the filter to kLocalMaxFilterText).
std::vector<uint8_t> WriteLocalSettings(const LocalSettings& settings);

}  // namespace velmora::source
