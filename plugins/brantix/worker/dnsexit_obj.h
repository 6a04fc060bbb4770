#pragma once
// DnsExit (plug-in id 16): one host, with the user and password in the query. The reply's
// second line is "<code>=<text>": codes 0 and 1 are OK, any other is Critical.
//
// Record: DnsExitSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kDnsExitUpdateHost = "www.dnsexit.com";

// The message is the host and the text after the code (the rest of the reply when it has no
// code); a reply of one line, without a second line or without a code is Unknown.
class DnsExitReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateDnsExit(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
