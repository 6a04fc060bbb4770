/*
 * Encodes ConfData into bytes and decodes it back, field by field, in one fixed order that
 * EncodeConf and DecodeConfFields both follow. Decoding counts the fields it has read and stops at
 * the first one the bytes do not hold, leaving the later members of `data` as the caller set them.
 * DecodeConf returns that count and, when asked, where the reader stopped.
 */
#include "service/engine/settings/conf_file.h"

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::engine {

namespace {

int DecodeConfFields(persist::LeReader& r, ConfData& data) {
  int fields = 0;
  // An empty text still counts as read and moves the reader past it; only the member is left
  // untouched, so the caller's default survives.
  auto text = [&r](std::string& out) {
    std::string value;
    if (!r.ReadString(value)) return false;
    if (!value.empty()) out = std::move(value);  // a text is taken only when its length is above 0
    return true;
  };
  if (!r.ReadI32(data.versionCheckDays)) return fields;
  ++fields;
  if (!r.ReadI32(data.logSizeLimit)) return fields;
  ++fields;
  if (!r.ReadI32(data.lastVersionCheck)) return fields;
  ++fields;
  if (!r.ReadI32(data.forcedUpdateDays)) return fields;
  ++fields;
  if (!r.ReadI32(data.lastForcedUpdate)) return fields;
  ++fields;
  // The event mask is a fixed number of raw bytes, as many as the array holds, with no length in
  // front of them.
  if (!r.ReadRaw(data.eventMask.size(), data.eventMask.data())) return fields;
  ++fields;
  if (!text(data.proxy)) return fields;
  ++fields;
  if (!text(data.consolePassword)) return fields;
  ++fields;
  if (!r.ReadI32(data.retryLimit)) return fields;
  ++fields;
  if (!r.ReadFixedText(kBindAddressWidth, data.bindAddress)) return fields;
  ++fields;
  if (!r.ReadU32(data.haMode)) return fields;
  // Reaching this line means all 11 fields were read.
  return ++fields;
}

}  // namespace

std::vector<uint8_t> EncodeConf(const ConfData& data) {
  persist::LeWriter w;
  w.WriteI32(data.versionCheckDays);
  w.WriteI32(data.logSizeLimit);
  w.WriteI32(data.lastVersionCheck);
  w.WriteI32(data.forcedUpdateDays);
  w.WriteI32(data.lastForcedUpdate);
  w.WriteRaw(data.eventMask.data(), data.eventMask.size());
  w.WriteString(data.proxy);
  w.WriteString(data.consolePassword);
  w.WriteI32(data.retryLimit);
  w.WriteFixedText(data.bindAddress, kBindAddressWidth);
  w.WriteU32(data.haMode);
  return w.Take();
}

int DecodeConf(std::span<const uint8_t> bytes, ConfData& data, size_t* consumed) {
  persist::LeReader r(bytes);
  const int fields = DecodeConfFields(r, data);
  // `consumed` is the reader's position after the last read, and it is set whether or not every
  // field was read.
  if (consumed != nullptr) *consumed = r.Position();
  return fields;
}

}  // namespace velmora::engine
