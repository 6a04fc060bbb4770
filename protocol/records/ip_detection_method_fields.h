#pragma once
// A method of list 7 that finds the public address through an IP-source plug-in. Its plug-in id
// is also its identifier and its key in the IP cache.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/record_ids.h"

namespace velmora::records {

// Layout: reserved u32, plug-in id u32, interval i32, settings record, name text (20 bytes when
// new).
struct IpDetectionMethodFields {
  uint32_t reserved = 0;  // carried unchanged
  uint32_t pluginId = kNoId;
  int32_t interval = 0;  // seconds between scheduled detections
  ByteString settings;
  ByteString name;

  bool operator==(const IpDetectionMethodFields&) const = default;
};

bool ReadFields(persist::LeReader& reader, IpDetectionMethodFields& fields);
void WriteFields(persist::LeWriter& writer, const IpDetectionMethodFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const IpDetectionMethodFields& fields);

}  // namespace velmora::records
