/*
 * Converts LocalSettings to and from the record laid out in local_settings.h. The reader and the
 * writer take the fields in the same order, and both apply the same caps to the MAC texts and the
 * filter.
 */
#include "plugins/source/settings/local_settings.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::source {

namespace {

bool ReadMacField(persist::LeReader& r, std::string& out) {
  // The whole 32-byte field is consumed before the text is capped at 31 characters.
  if (!r.ReadFixedText(kLocalMacFieldSize, out)) return false;
  if (out.size() > kLocalMaxMacText) out.resize(kLocalMaxMacText);
  return true;
}

bool ReadFlag(persist::LeReader& r, bool& out) {
  uint8_t byte = 0;
  if (!r.ReadU8(byte)) return false;
  // Any nonzero byte reads as true. The writer always stores 1.
  out = byte != 0;
  return true;
}

}  // namespace

std::optional<LocalSettings> ReadLocalSettings(std::span<const uint8_t> record) {
  persist::LeReader r(record);
  LocalSettings s;
  // A length of zero or below means no filter bytes follow, and the filter stays empty.
  int32_t filterLength = 0;
  // Addresses and masks are stored as they travel: in network byte order.
  if (!r.ReadU16(s.mode) || !r.ReadRaw(4, &s.fixedAddress) || !r.ReadRaw(4, &s.fixedMask) ||
      !ReadFlag(r, s.addIfMissing) || !ReadMacField(r, s.primaryMac) || !ReadFlag(r, s.useSecondary) ||
      !ReadMacField(r, s.secondaryMac) || !r.ReadI32(filterLength))
    return std::nullopt;
  if (filterLength > 0) {
    std::vector<uint8_t> text;
    // Returns nullopt when the record holds fewer than N bytes after the fixed part. Bytes after
    // the filter are not checked.
    if (!r.ReadBytes(static_cast<size_t>(filterLength), text)) return std::nullopt;
    s.filter.assign(text.begin(), text.end());
    // The cap applies after all N bytes are read, so the reader has consumed the whole field.
    if (s.filter.size() > kLocalMaxFilterText) s.filter.resize(kLocalMaxFilterText);
  }
  return s;
}

std::vector<uint8_t> WriteLocalSettings(const LocalSettings& settings) {
  persist::LeWriter w;
  w.WriteU16(settings.mode);
  w.WriteRaw(&settings.fixedAddress, 4);
  w.WriteRaw(&settings.fixedMask, 4);
  w.WriteU8(settings.addIfMissing ? 1 : 0);
  // Cutting to 31 characters leaves at least one byte of the 32-byte field for the terminating
  // zero.
  w.WriteFixedText(std::string_view(settings.primaryMac).substr(0, kLocalMaxMacText), kLocalMacFieldSize);
  w.WriteU8(settings.useSecondary ? 1 : 0);
  w.WriteFixedText(std::string_view(settings.secondaryMac).substr(0, kLocalMaxMacText), kLocalMacFieldSize);
  const std::string_view filter = std::string_view(settings.filter).substr(0, kLocalMaxFilterText);
  // The length written is the capped one. An empty filter is written as 0 with no bytes after it.
  w.WriteI32(static_cast<int32_t>(filter.size()));
  w.WriteRaw(filter.data(), filter.size());
  return w.Take();
}

}  // namespace velmora::source
