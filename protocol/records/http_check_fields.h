#pragma once
// A check of list 2 that requests a web page.

#include <cstddef>
#include <cstdint>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/byte_string.h"
#include "protocol/records/check_header.h"

namespace velmora::records {

// An HTTP check without authentication; any other value sends Basic credentials (user, password).
inline constexpr uint32_t kHttpAuthNone = 0;

// Layout: the check header, authentication u32, URL, user and password texts (38 bytes when
// new).
struct HttpCheckFields {
  CheckHeader check;
  uint32_t authMode = kHttpAuthNone;
  ByteString url;
  ByteString user;
  ByteString password;

  const ByteString& Target() const { return url; }
  bool operator==(const HttpCheckFields&) const = default;
};

bool ReadFields(persist::LeReader& reader, HttpCheckFields& fields);
void WriteFields(persist::LeWriter& writer, const HttpCheckFields& fields);
// The number of bytes WriteFields writes for `fields`.
size_t EncodedSize(const HttpCheckFields& fields);

}  // namespace velmora::records
