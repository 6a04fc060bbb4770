/*
 * Declares the record of an HTTP check, fixed to the HTTP list so its fail-over key takes that
 * list's addend; the URL is the check's target, so CopyUrl reads it through CopyTarget.
 */
#pragma once
// A check of list 2 that requests a web page.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/records/http_check_fields.h"
#include "service/engine/records/check_record.h"

namespace velmora::engine {

class HttpCheck : public CheckRecord<records::HttpCheckFields> {
 public:
  explicit HttpCheck(Fields fields = {}) : CheckRecord(records::ListType::kHttp, std::move(fields)) {}

  uint32_t GetAuthMode() const;
  std::optional<std::string> CopyUrl() const { return CopyTarget(); }
  std::optional<std::string> CopyUser() const;
  std::optional<std::string> CopyPassword() const;
};

}  // namespace velmora::engine
