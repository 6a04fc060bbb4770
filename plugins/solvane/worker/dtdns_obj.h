#pragma once
// DtDNS (plug-in id 25): one host and its password in the query. The reply is a page that holds
// one of the provider's error sentences when the update was refused.
//
// Record: DtDnsSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kDtDnsUpdateHost = "www.dtdns.com";

// The message is " <host>: <<body>>"; an error sentence in the body is Critical, else OK.
class DtDNSReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateDtDNSObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
