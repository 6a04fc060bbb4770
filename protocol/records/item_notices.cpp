/*
 * Encodes and decodes the two notice payloads with little-endian u32 fields. A status notice is
 * two u32 values; a last-address notice is a method id followed by zero-terminated text.
 */
#include "protocol/records/item_notices.h"

#include <algorithm>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::records {

std::optional<StatusNotice> ReadStatusNotice(std::span<const uint8_t> data) {
  persist::LeReader reader(data);
  StatusNotice notice;
  if (!reader.ReadU32(notice.id) || !reader.ReadU32(notice.status)) return std::nullopt;
  return notice;
}

std::vector<uint8_t> WriteStatusNotice(const StatusNotice& notice) {
  persist::LeWriter writer;
  writer.WriteU32(notice.id);
  writer.WriteU32(notice.status);
  return writer.Take();
}

std::optional<LastAddressNotice> ReadLastAddressNotice(std::span<const uint8_t> data) {
  persist::LeReader reader(data);
  LastAddressNotice notice;
  if (!reader.ReadU32(notice.methodId)) return std::nullopt;
  // The text is sliced straight from the data after the four id bytes; the successful read above
  // guarantees those bytes exist, so subspan stays in range.
  const std::span<const uint8_t> rest = data.subspan(sizeof(uint32_t));
  const auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
  // Bytes after the first zero are ignored.
  notice.text.assign(rest.begin(), end);
  return notice;
}

std::vector<uint8_t> WriteLastAddressNotice(const LastAddressNotice& notice) {
  persist::LeWriter writer;
  writer.WriteU32(notice.methodId);
  writer.WriteRaw(notice.text.data(), notice.text.size());
  // An empty text gives just the id and this zero: 5 bytes.
  writer.WriteU8(0);
  return writer.Take();
}

}  // namespace velmora::records
