#pragma once
// A method of list 9 that passes events on through a notifier plug-in. Its plug-in id is also its
// identifier.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/record_ids.h"

namespace velmora::records {

// Layout: reserved u32, plug-in id u32, settings record, name text (16 bytes when new).
struct NotificationMethodFields {
  uint32_t reserved = 0;  // carried unchanged
  uint32_t pluginId = kNoId;
  ByteString settings;
  ByteString name;

  bool operator==(const NotificationMethodFields&) const = default;
};

bool ReadFields(persist::LeReader& reader, NotificationMethodFields& fields);
void WriteFields(persist::LeWriter& writer, const NotificationMethodFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const NotificationMethodFields& fields);

}  // namespace velmora::records
