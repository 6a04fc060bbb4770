#pragma once
// Reading and building the data of link messages. Integers inside message data are
// little-endian; every read is bounded by the message's own length.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/persist/le_reader.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::wire {

// A reader over the message's data (empty when it has none).
persist::LeReader DataReader(const ProtocolMessage& message);

// A u32 read from the first four data bytes; nullopt when the data is shorter.
std::optional<uint32_t> ReadU32Data(const ProtocolMessage& message);
// An item identifier: at most the first four data bytes, little-endian, a shorter payload
// filling the low bytes of zero; nullopt without data.
std::optional<uint32_t> ReadIdentifier(const ProtocolMessage& message);
// The data as text (empty without data).
std::string DataText(const ProtocolMessage& message);
// The data as text up to its first zero byte, or all of it when it holds none.
std::string ZeroTerminatedDataText(const ProtocolMessage& message);

// The message with its data overwritten from the first byte by `stored`; data bytes beyond
// `stored`'s length stay behind it. This is how a stored record answers the request that
// carried it.
ProtocolMessage OverwriteDataFromStart(ProtocolMessage message, std::span<const uint8_t> stored);

// The four little-endian bytes of a u32.
std::vector<uint8_t> U32Data(uint32_t value);
std::vector<uint8_t> TextData(const std::string& text);

}  // namespace velmora::wire
