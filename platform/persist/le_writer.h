#pragma once
// Little-endian writer, the counterpart of LeReader. Writes append to an owned byte buffer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::persist {

class LeWriter {
 public:
  void WriteU8(uint8_t value) { bytes_.push_back(value); }
  void WriteI16(int16_t value) { WriteLe(static_cast<uint16_t>(value)); }
  void WriteU16(uint16_t value) { WriteLe(value); }
  void WriteI32(int32_t value) { WriteLe(static_cast<uint32_t>(value)); }
  void WriteU32(uint32_t value) { WriteLe(value); }
  void WriteRaw(const void* data, size_t size);
  void WriteBytes(std::span<const uint8_t> data) { WriteRaw(data.data(), data.size()); }

  // A signed 32-bit length and the bytes; an empty text is the length 0 alone.
  void WriteString(std::string_view text);
  // An unset string is the length -1 alone.
  void WriteByteString(const std::optional<std::string>& text);
  // A text with its terminating zero counted and stored.
  void WriteZeroTerminatedString(std::string_view text);
  // A fixed-width field: the text cut to `width` bytes, padded with zeros.
  void WriteFixedText(std::string_view text, size_t width);

  // Makes room for `bytes` more bytes at once, so writing them never moves the buffer.
  void Reserve(size_t bytes) { bytes_.reserve(bytes_.size() + bytes); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  size_t Size() const { return bytes_.size(); }

 private:
  template <typename T>
  void WriteLe(T value) {
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace velmora::persist
