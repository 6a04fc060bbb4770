#pragma once
// WorldWideDNS (plug-in id 24): user, password, domain, subdomain and record type in the query.
// The reply is a list of numeric codes, one per line.
//
// Record: WwdnsSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kWwdnsUpdateHost = "www.worldwidedns.net";

// Every whole line that is a known code adds the code's message (messages joined by a line
// feed) and raises the status to the code's; text after the last line end is not read.
class WWDNSReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateWWDNSObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
