/*
 * Converts physical-address bytes to MAC text and back, and reads an interface's address in the
 * same form, so a decoded text compares equal to PhysicalAddressOf.
 */
#include "plugins/common/net_interface/physical_address.h"

#include <algorithm>

namespace velmora::net_interface {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string MacText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    // The high nibble comes first: 0xA1 gives "A1".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

bool DecodeMacText(std::string_view text, std::vector<uint8_t>& out) {
  // Odd lengths and texts over 126 digits fail before any digit is read.
  if (text.size() % 2 != 0 || text.size() / 2 > kMaxMacTextBytes) return false;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  // Only a single byte 0 is cleared. "0000" stays two zero bytes, so it never equals an all-zero
  // interface, which PhysicalAddressOf reports as empty.
  if (bytes.size() == 1 && bytes[0] == 0) bytes.clear();
  out = std::move(bytes);
  return true;
}

std::vector<uint8_t> PhysicalAddressOf(const netif::Interface& row) {
  const auto& address = row.hardwareAddress;
  if (std::all_of(address.begin(), address.end(), [](uint8_t byte) { return byte == 0; })) return {};
  // Longer addresses are cut to their first eight bytes.
  const size_t length = std::min(address.size(), kMaxPhysicalAddressBytes);
  return std::vector<uint8_t>(address.begin(), address.begin() + static_cast<long>(length));
}

}  // namespace velmora::net_interface
