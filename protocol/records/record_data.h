#pragma once
// One item record as the data of a message: what a list answer, an add, a modify or a list item
// carries. A record cut short keeps the defaults of the fields it lacks (field_stream.h).

#include <cstdint>
#include <optional>
#include <span>

#include "platform/persist/le_reader.h"

namespace velmora::records {

// The record of `data` read over a fresh record of its type; nothing for empty data.
template <typename Fields>
std::optional<Fields> ReadRecordData(std::span<const uint8_t> data, Fields fresh = Fields{}) {
  if (data.empty()) return std::nullopt;
  persist::LeReader reader(data);
  ReadFields(reader, fresh);
  return fresh;
}

}  // namespace velmora::records
