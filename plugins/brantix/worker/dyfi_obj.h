#pragma once
// DyFi (plug-in id 22): a list of hosts in one request, with Basic credentials; the address is
// not sent (the provider takes the one the request comes from), and the offline flag asks the
// provider to set the hosts offline. Through a proxy the request goes to the provider's port
// 8180. The reply has one line per host, classified by its first word.
//
// Record: DyFiSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kDyFiUpdateHost = "www.dy.fi";
inline constexpr std::string_view kDyFiProxyPort = "8180";

// One entry "<host> ::\t<line>" per host (hosts without white space at their ends), the status
// the worst of the lines.
class DyFiReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& hosts, std::string& errorText) const;
};

com::HRESULT CreateDyFi(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
