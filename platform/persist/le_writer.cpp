/*
 * Implements LeWriter's string forms, each appending to bytes_. Lengths are int32, so longer texts
 * are cut. "abc" as a zero-terminated string is the length 4, then a, b, c, 0. "ab" in a fixed
 * width of 4 is a, b, 0, 0.
 */
#include "platform/persist/le_writer.h"

#include <algorithm>
#include <limits>

namespace velmora::persist {

void LeWriter::WriteRaw(const void* data, size_t size) {
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), begin, begin + size);
}

void LeWriter::WriteString(std::string_view text) {
  const size_t size = std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max());
  WriteI32(static_cast<int32_t>(size));
  WriteRaw(text.data(), size);
}

void LeWriter::WriteByteString(const std::optional<std::string>& text) {
  if (!text) {
    WriteI32(-1);
    return;
  }
  WriteString(*text);
}

void LeWriter::WriteZeroTerminatedString(std::string_view text) {
  // One below the int32 maximum, so that size + 1 still fits the length field.
  const size_t size = std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max() - 1);
  WriteI32(static_cast<int32_t>(size + 1));
  WriteRaw(text.data(), size);
  WriteU8(0);
}

void LeWriter::WriteFixedText(std::string_view text, size_t width) {
  const size_t size = std::min(text.size(), width);
  WriteRaw(text.data(), size);
  bytes_.insert(bytes_.end(), width - size, 0);
}

}  // namespace velmora::persist
