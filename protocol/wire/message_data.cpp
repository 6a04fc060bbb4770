/*
 * Converts message data to values and back: the readers work on the span Data() gives, so a
 * message without data reads as empty, and the builders return plain byte vectors.
 */
#include "protocol/wire/message_data.h"

#include <algorithm>

#include "platform/persist/le_writer.h"

namespace velmora::wire {

persist::LeReader DataReader(const ProtocolMessage& message) {
  return persist::LeReader(message.Data());
}

std::optional<uint32_t> ReadU32Data(const ProtocolMessage& message) {
  uint32_t value = 0;
  if (!DataReader(message).ReadU32(value)) return std::nullopt;
  return value;
}

std::optional<uint32_t> ReadIdentifier(const ProtocolMessage& message) {
  const auto data = message.Data();
  if (data.empty()) return std::nullopt;
  uint32_t value = 0;
  // Low byte first, at most four bytes: {0x30} gives 0x30, {1, 2} gives 0x0201, and a fifth byte
  // is ignored.
  for (size_t i = 0; i < data.size() && i < 4; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
  return value;
}

std::string DataText(const ProtocolMessage& message) {
  const auto data = message.Data();
  return std::string(data.begin(), data.end());
}

std::string ZeroTerminatedDataText(const ProtocolMessage& message) {
  const auto data = message.Data();
  return std::string(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
}

// The message comes in by value and goes back changed. Shorter data first grows to stored's
// length, so 2 request bytes under 4 stored ones become those 4. If both are empty, SetData gets
// length 0 and stores -1.
ProtocolMessage OverwriteDataFromStart(ProtocolMessage message, std::span<const uint8_t> stored) {
  std::vector<uint8_t> data(message.Data().begin(), message.Data().end());
  if (data.size() < stored.size()) data.resize(stored.size());
  std::copy(stored.begin(), stored.end(), data.begin());
  message.SetData(static_cast<int32_t>(data.size()), data.data());
  return message;
}

std::vector<uint8_t> U32Data(uint32_t value) {
  persist::LeWriter writer;
  writer.WriteU32(value);
  return writer.Take();
}

std::vector<uint8_t> TextData(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace velmora::wire
