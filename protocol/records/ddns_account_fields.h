#pragma once
// An account of list 8 at a dynamic-DNS provider, updated through an update plug-in.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/record_ids.h"

namespace velmora::records {

// Layout: reserved u32, plug-in id u32, detection method u32, id u32, update enabled u8,
// status u32, settings record, name text, account type text (33 bytes when new).
struct DdnsAccountFields {
  uint32_t reserved = 0;  // carried unchanged
  uint32_t pluginId = kNoId;
  uint32_t methodId = kNoId;  // plug-in id of the IP detection method whose address it publishes
  uint32_t id = kNoId;        // given by the list
  uint8_t updateEnabled = 1;  // 0: never updated
  // The update status of the last update: 1 unknown, 2 OK, 3 error, 4 critical.
  uint32_t status = 1;
  ByteString settings;
  ByteString name;
  ByteString accountType;  // the provider's name as the console shows it

  bool operator==(const DdnsAccountFields&) const = default;
};

bool ReadFields(persist::LeReader& reader, DdnsAccountFields& fields);
void WriteFields(persist::LeWriter& writer, const DdnsAccountFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const DdnsAccountFields& fields);

}  // namespace velmora::records
