#pragma once
// A check of lists 3 to 6 (FTP, POP3, IMAP, SMTP) that connects to a server and reads its
// greeting line. The four lists share the record; only the default port differs.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/check_header.h"

namespace velmora::records {

// The port of a new check of the list: 21 FTP, 110 POP3, 143 IMAP, 25 SMTP; 0 for another list.
uint16_t DefaultGreetingPort(ListType list);

// Layout: the check header, port u16, time-out u32, host text (32 bytes when new).
struct GreetingCheckFields {
  CheckHeader check;
  uint16_t port = 0;     // a new record has DefaultGreetingPort of its list
  uint32_t timeout = 5;  // seconds
  ByteString host;       // host name or dotted IPv4 address

  const ByteString& Target() const { return host; }
  bool operator==(const GreetingCheckFields&) const = default;
};

// The fields of a new check of `list`: the defaults with the list's port.
GreetingCheckFields NewGreetingCheckFields(ListType list);

bool ReadFields(persist::LeReader& reader, GreetingCheckFields& fields);
void WriteFields(persist::LeWriter& writer, const GreetingCheckFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const GreetingCheckFields& fields);

}  // namespace velmora::records
