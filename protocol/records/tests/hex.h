#pragma once
// Test helper: bytes from a text of hexadecimal pairs ("02 00 FF"), spaces ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::records::testing {

inline std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::string pair;
  for (const char c : text) {
    if (c == ' ') continue;
    pair.push_back(c);
    if (pair.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
      pair.clear();
    }
  }
  return bytes;
}

}  // namespace velmora::records::testing
