#pragma once
// RegFish (plug-in id 5): one host per account, the credentials (a user and password, or an
// access token) in the query, https or http as the record says. The reply's second "|" field is
// a result code.
//
// Record: RegFishSettings (plugins/update/settings/url_credentials_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kRegFishUpdateHost = "dyndns.regfish.de";

// A single-host reply: the host and the whole body are reported; the code between the first
// and the second "|" gives the status.
class RegFishReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateRegFishObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
