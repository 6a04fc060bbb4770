/*
 * Turns each three bytes into four alphabet characters and pads a final one or two bytes with "=".
 * Decoding goes the other way through a 256-entry table, one character at a time, and handles the
 * final group at the end.
 */
#include "platform/text/base64_coder.h"

#include <array>
#include <cstdint>

namespace velmora::text {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kNotInAlphabet = -1;

// Every byte maps to -1 except the 64 alphabet characters, which map to their position. Decoding
// then needs one lookup per character.
constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Coder::Encode(std::string_view bytes) {
  std::string out;
  // Four characters per started group of three, e.g. 4 bytes reserve (6 / 3) * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    // Each character takes 6 of the group's 24 bits, from the top down.
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += kAlphabet[group >> 6 & 63];
    out += kAlphabet[group & 63];
  }
  const size_t left = bytes.size() - i;
  if (left > 0) {
    // For "f" (0x66) the group is 0x660000. Its top six bits give 25 ("Z") and the next six give
    // 32 ("g"), so the result is "Zg==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left == 2) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += left == 2 ? kAlphabet[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Coder::Decode(std::string_view text) {
  std::string out;
  // Room for every full group plus a final partial one.
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int filled = 0;   // characters of the current group, padding included
  int padding = 0;  // "=" seen in the current group
  bool ended = false;  // a padded group closed the data
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsWhitespace(c)) continue;
    if (ended) return std::nullopt;
    int value = 0;
    if (c == '=') {
      // Padding may only take the third or fourth place of a group.
      if (filled < 2) return std::nullopt;
      ++padding;
    } else {
      value = kDecodeTable[c];
      // Any letter after a "=" in the same group is rejected.
      if (value == kNotInAlphabet || padding > 0) return std::nullopt;
    }
    // A "=" shifts in six zero bits, keeping the other characters in place.
    group = group << 6 | static_cast<uint32_t>(value);
    if (++filled == 4) {
      out += static_cast<char>(group >> 16 & 0xFF);
      // Two padding characters leave one byte, one leaves two, none leaves three.
      if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
      if (padding < 1) out += static_cast<char>(group & 0xFF);
      // A padded group must be the last one; anything but whitespace after it fails.
      ended = padding > 0;
      group = 0;
      filled = 0;
      padding = 0;
    }
  }
  // A single character holds only 6 bits, not enough for one byte.
  if (filled == 1) return std::nullopt;
  if (filled > 1) {
    // An unpadded or partly padded final group: what its characters hold.
    group <<= 6 * (4 - filled);
    out += static_cast<char>(group >> 16 & 0xFF);
    if (filled - padding == 3) out += static_cast<char>(group >> 8 & 0xFF);
  }
  return out;
}

}  // namespace velmora::text
