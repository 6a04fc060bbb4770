/*
 * Builds, copies, reads and writes ByteString values while keeping the stored length and the byte
 * vector in step. The factories cap their input so that the length fits in an int32. Read replaces
 * both members together, and Write emits the length, followed by the bytes only when the length is
 * at least 1.
 */
#include "protocol/records/byte_string.h"

#include <algorithm>
#include <limits>

namespace velmora::records {

namespace {
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();
}  // namespace

ByteString ByteString::Empty() {
  ByteString empty;
  empty.length_ = 0;
  return empty;
}

ByteString ByteString::FromBytes(std::span<const uint8_t> bytes) {
  ByteString result;
  const size_t size = std::min(bytes.size(), kMaxLength);
  result.bytes_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  result.length_ = static_cast<int32_t>(size);
  return result;
}

ByteString ByteString::FromText(std::string_view text) {
  ByteString result;
  // One length unit is held back for the terminating zero, so size + 1 never exceeds the int32
  // maximum.
  const size_t size = std::min(text.size(), kMaxLength - 1);
  result.bytes_.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
  result.bytes_.push_back(0);
  result.length_ = static_cast<int32_t>(size + 1);
  return result;
}

std::optional<std::vector<uint8_t>> ByteString::CopyBytes() const {
  if (!HasBytes()) return std::nullopt;
  return bytes_;
}

std::optional<std::string> ByteString::CopyText() const {
  if (!HasBytes()) return std::nullopt;
  // A string made by FromBytes may hold a zero in the middle or none at all; with none, the whole
  // vector becomes the text.
  const auto zero = std::find(bytes_.begin(), bytes_.end(), uint8_t{0});
  return std::string(bytes_.begin(), zero);
}

bool ByteString::Read(persist::LeReader& reader) {
  int32_t length = 0;
  if (!reader.ReadI32(length)) return false;
  std::vector<uint8_t> bytes;
  // A length of 0 or below, including -1, reads no bytes, and the members are assigned only after
  // the whole read succeeded.
  if (length >= 1 && !reader.ReadBytes(static_cast<size_t>(length), bytes)) return false;
  length_ = length;
  bytes_ = std::move(bytes);
  return true;
}

void ByteString::Write(persist::LeWriter& writer) const {
  writer.WriteI32(length_);
  if (HasBytes()) writer.WriteBytes(bytes_);
}

}  // namespace velmora::records
