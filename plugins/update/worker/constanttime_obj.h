#pragma once
// ConstantTime (plug-in id 9): a fixed update URL (the provider takes the address the request
// comes from), Basic credentials, and an outcome told by the HTTP status code and, for server
// errors, a code on the first line of the body.
//
// Record: ConstanttimeSettings (plugins/update/settings/basic_auth_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kConstanttimeUpdateHost = "www.constanttime.com";

class ConstanttimeReplyParser {
 public:
  int16_t Parse(int httpStatus, std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateConstanttimeObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
