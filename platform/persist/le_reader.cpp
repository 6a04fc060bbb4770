/*
 * Implements LeReader's reads on the shared bytes_ and pos_: fixed-size integers go through one
 * template, and each string form starts with ReadI32 for its length and then checks it against
 * Remaining(). A read that fails leaves pos_ where it was, rewinding when the length was already
 * taken. So a caller can try another layout from the same position.
 */
#include "platform/persist/le_reader.h"

#include <cstring>

namespace velmora::persist {

namespace {
// Builds the value from sizeof(T) bytes, the first byte lowest: 0x34 0x12 gives 0x1234. Signed
// types are built as their unsigned counterpart and cast back, so 0xFF 0xFF read as int16_t gives
// -1.
template <typename T>
bool ReadLe(std::span<const uint8_t> bytes, size_t& pos, T& out) {
  // pos never passes bytes.size(), so this subtraction cannot wrap; on failure out and pos are
  // untouched.
  if (bytes.size() - pos < sizeof(T)) return false;
  std::make_unsigned_t<T> value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    value = static_cast<std::make_unsigned_t<T>>(
        value | static_cast<std::make_unsigned_t<T>>(bytes[pos + i]) << (8 * i));
  }
  out = static_cast<T>(value);
  pos += sizeof(T);
  return true;
}
}  // namespace

bool LeReader::ReadU8(uint8_t& out) { return ReadLe(bytes_, pos_, out); }
bool LeReader::ReadI16(int16_t& out) { return ReadLe(bytes_, pos_, out); }
bool LeReader::ReadU16(uint16_t& out) { return ReadLe(bytes_, pos_, out); }
bool LeReader::ReadI32(int32_t& out) { return ReadLe(bytes_, pos_, out); }
bool LeReader::ReadU32(uint32_t& out) { return ReadLe(bytes_, pos_, out); }

bool LeReader::ReadRaw(size_t count, void* out) {
  if (Remaining() < count) return false;
  // memcpy needs valid pointers even for zero bytes, so a count of 0 skips the call.
  if (count > 0) std::memcpy(out, bytes_.data() + pos_, count);
  pos_ += count;
  return true;
}

bool LeReader::ReadBytes(size_t count, std::vector<uint8_t>& out) {
  if (Remaining() < count) return false;
  out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
             bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
  pos_ += count;
  return true;
}

bool LeReader::Skip(size_t count) {
  if (Remaining() < count) return false;
  pos_ += count;
  return true;
}

bool LeReader::ReadByteString(std::optional<std::string>& out) {
  const size_t start = pos_;
  int32_t length = 0;
  if (!ReadI32(length)) return false;
  // Only the 4 length bytes are consumed here: -1 gives nullopt, while 0 or -5 give an empty
  // string.
  if (length < 1) {
    out = length == -1 ? std::nullopt : std::optional<std::string>(std::string());
    return true;
  }
  if (Remaining() < static_cast<size_t>(length)) {
    // Undo the length read too: a length of 5 with 3 bytes left fails at the string's start.
    pos_ = start;
    return false;
  }
  out = std::string(reinterpret_cast<const char*>(bytes_.data() + pos_),
                    static_cast<size_t>(length));
  pos_ += static_cast<size_t>(length);
  return true;
}

bool LeReader::ReadString(std::string& out) {
  std::optional<std::string> value;
  if (!ReadByteString(value)) return false;
  out = value.value_or(std::string());
  return true;
}

bool LeReader::ReadString(std::string& out, size_t max_length) {
  const size_t start = pos_;
  int32_t length = 0;
  if (!ReadI32(length)) return false;
  // The length is only peeked at; ReadString reads it again. Negative lengths pass the cap and
  // become empty strings.
  pos_ = start;
  if (length > 0 && static_cast<size_t>(length) > max_length) return false;
  return ReadString(out);
}

bool LeReader::ReadZeroTerminatedString(std::string& out) {
  std::string value;
  if (!ReadString(value)) return false;
  const size_t zero = value.find('\0');
  // A stored "ab\0cd\0" (length 6) gives "ab".
  if (zero != std::string::npos) value.resize(zero);
  out = std::move(value);
  return true;
}

bool LeReader::ReadFixedText(size_t width, std::string& out) {
  if (Remaining() < width) return false;
  const char* begin = reinterpret_cast<const char*>(bytes_.data() + pos_);
  // strnlen stops at width, so a field with no zero gives all width bytes; the position moves the
  // full width either way.
  out.assign(begin, strnlen(begin, width));
  pos_ += width;
  return true;
}

bool LeReader::ReadCount(uint32_t& out, size_t min_item_size) {
  const size_t start = pos_;
  uint32_t count = 0;
  if (!ReadU32(count)) return false;
  // With 24 bytes left and min_item_size 4, at most 6 items fit, so a count of 10 is refused and
  // rewound. A min_item_size of 0 skips the check.
  if (min_item_size > 0 && count > Remaining() / min_item_size) {
    pos_ = start;
    return false;
  }
  out = count;
  return true;
}

}  // namespace velmora::persist
