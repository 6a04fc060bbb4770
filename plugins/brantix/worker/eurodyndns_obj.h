#pragma once
// EuroDynDns (plug-in id 17): a list of hosts in one request, with Basic credentials. The reply
// has one line per host, classified by its first word.
//
// Record: EuroDynDnsSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kEuroDynDnsUpdateHost = "update.eurodyndns.org";

// One entry "<host> ::\t<line>" per host (hosts without white space at their ends), the status
// the worst of the lines.
class EuroDynDnsReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& hosts, std::string& errorText) const;
};

com::HRESULT CreateEuroDynDnsObj(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
