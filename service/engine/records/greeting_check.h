#pragma once
// A check of lists 3 to 6 (FTP, POP3, IMAP, SMTP) that connects to a server and reads its
// greeting line. The four lists share the record; only the default port differs.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/records/greeting_check_fields.h"
#include "service/engine/records/check_record.h"

namespace velmora::engine {

class GreetingCheck : public CheckRecord<records::GreetingCheckFields> {
 public:
  // A new check of `list`, or one with the given fields.
  explicit GreetingCheck(records::ListType list) : GreetingCheck(list, NewGreetingCheckFields(list)) {}
  GreetingCheck(records::ListType list, Fields fields) : CheckRecord(list, std::move(fields)) {}

  uint16_t GetPort() const;
  uint32_t GetTimeout() const;
  std::optional<std::string> CopyHost() const { return CopyTarget(); }
};

}  // namespace velmora::engine
