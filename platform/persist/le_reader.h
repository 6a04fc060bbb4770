#pragma once
// Bounds-checked little-endian reader for every file and record the system stores or sends.
// A read that would reach past the end fails and leaves both the output and the position as
// they were; a length or count taken from the input never reaches past the bytes that remain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::persist {

class LeReader {
 public:
  explicit LeReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  LeReader(const void* data, size_t size)
      : bytes_(static_cast<const uint8_t*>(data), size) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  bool ReadU8(uint8_t& out);
  bool ReadI16(int16_t& out);
  bool ReadU16(uint16_t& out);
  bool ReadI32(int32_t& out);
  bool ReadU32(uint32_t& out);
  bool ReadBytes(size_t count, std::vector<uint8_t>& out);
  bool ReadRaw(size_t count, void* out);
  bool Skip(size_t count);

  // A byte string: a signed 32-bit length, then that many bytes. A length below 1 has no bytes
  // after it; -1 marks an unset string (nullopt), 0 and other negative lengths an empty one.
  // A length larger than the remaining bytes fails.
  bool ReadByteString(std::optional<std::string>& out);
  // The same, with an unset string read as an empty one.
  bool ReadString(std::string& out);
  // The same with a cap: a length above max_length fails even when the bytes are there.
  bool ReadString(std::string& out, size_t max_length);

  // A text stored with its terminating zero counted in the length: the zero (and anything after
  // an earlier zero) is dropped from the result.
  bool ReadZeroTerminatedString(std::string& out);

  // A fixed-width text field of `width` bytes, zero-padded; the text ends at the first zero.
  bool ReadFixedText(size_t width, std::string& out);

  // A 32-bit count, refused when more than Remaining() / min_item_size items could not fit.
  bool ReadCount(uint32_t& out, size_t min_item_size);

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace velmora::persist
