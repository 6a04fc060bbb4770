#pragma once
// The data of a status answer (accounts and checks): the item's id, then its status, each u32.

#include <cstdint>
#include <optional>

#include "protocol/wire/message_data.h"

namespace velmora::tessaly {

struct StatusAnswer {
  uint32_t id;
  uint32_t status;
};

// Nothing when the data holds less than the two numbers.
inline std::optional<StatusAnswer> ReadStatusAnswer(const link::ProtocolMessage& answer) {
  persist::LeReader reader = link::DataReader(answer);
  StatusAnswer read{};
  if (!reader.ReadU32(read.id) || !reader.ReadU32(read.status)) return std::nullopt;
  return read;
}

}  // namespace velmora::tessaly
