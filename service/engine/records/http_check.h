#pragma once
// A check of list 2 that requests a web page.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"
#include "service/engine/records/byte_string.h"
#include "service/engine/records/check_record.h"

namespace velmora::records {

// Layout: the check header, authentication u32, URL, user and password texts (38 bytes when
// new).
struct HttpCheckFields {
  CheckHeader check;
  uint32_t authMode = 0;  // 0 none; any other value: Basic with the user and password
  ByteString url;
  ByteString user;
  ByteString password;

  const ByteString& Target() const { return url; }
  bool operator==(const HttpCheckFields&) const = default;
};

bool ReadFields(persist::LeReader& reader, HttpCheckFields& fields);
void WriteFields(persist::LeWriter& writer, const HttpCheckFields& fields);

class HttpCheck : public CheckRecord<HttpCheckFields> {
 public:
  explicit HttpCheck(Fields fields = {}) : CheckRecord(ListType::kHttp, std::move(fields)) {}

  uint32_t GetAuthMode() const;
  std::optional<std::string> CopyUrl() const { return CopyTarget(); }
  std::optional<std::string> CopyUser() const;
  std::optional<std::string> CopyPassword() const;
};

}  // namespace velmora::records
