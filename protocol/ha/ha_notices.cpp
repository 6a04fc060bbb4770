/*
 * Encodes and decodes the high-availability notices as little-endian bytes: the mode as one u32,
 * and a target state as a u8 flag plus a length-prefixed name. Readers return nothing rather than
 * a partial notice when bytes are missing.
 */
#include "protocol/ha/ha_notices.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::ha {

std::optional<int32_t> ReadHaModeNotice(std::span<const uint8_t> data) {
  persist::LeReader reader(data);
  uint32_t mode = 0;
  // Fewer than four bytes give nothing.
  if (!reader.ReadU32(mode)) return std::nullopt;
  // Only the low byte counts, read as signed: {3,1,0,0} gives 3 and {0xFF,0,0,0} gives -1.
  return static_cast<int32_t>(static_cast<int8_t>(mode & 0xFF));
}

std::vector<uint8_t> WriteHaModeNotice(uint32_t mode) {
  persist::LeWriter writer;
  writer.WriteU32(mode);
  return writer.Take();
}

std::optional<TargetStateNotice> ReadTargetStateNotice(std::span<const uint8_t> data) {
  persist::LeReader reader(data);
  TargetStateNotice notice;
  uint32_t length = 0;
  // The length is checked against what remains before the name is read, so a length of 0xFFFFFFFF
  // fails at once.
  if (!reader.ReadU8(notice.connected) || !reader.ReadU32(length) || length > reader.Remaining()) {
    return std::nullopt;
  }
  if (!reader.ReadFixedText(length, notice.name)) return std::nullopt;
  return notice;
}

std::vector<uint8_t> WriteTargetStateNotice(const TargetStateNotice& notice) {
  persist::LeWriter writer;
  writer.WriteU8(notice.connected);
  // The length counts the name's bytes with no ending zero: "web" writes 3.
  writer.WriteU32(static_cast<uint32_t>(notice.name.size()));
  writer.WriteRaw(notice.name.data(), notice.name.size());
  return writer.Take();
}

}  // namespace velmora::ha
