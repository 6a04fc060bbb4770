#pragma once
// A check of list 1 that pings a host.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/check_header.h"

namespace velmora::records {

// Layout: the check header, TTL u8, time-out u8, target text (28 bytes when new).
struct IcmpCheckFields {
  CheckHeader check;
  uint8_t ttl = 255;    // time to live of the echo request
  uint8_t timeout = 5;  // seconds to wait for the reply
  ByteString target;    // host name or dotted IPv4 address

  const ByteString& Target() const { return target; }
  bool operator==(const IcmpCheckFields&) const = default;
};

// Reads the fields in layout order over the values `fields` holds; see FieldReader for data that
// ends early. True when every field was there.
bool ReadFields(persist::LeReader& reader, IcmpCheckFields& fields);
void WriteFields(persist::LeWriter& writer, const IcmpCheckFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const IcmpCheckFields& fields);

}  // namespace velmora::records
