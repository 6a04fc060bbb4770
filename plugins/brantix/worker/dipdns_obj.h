#pragma once
// DipDNS (plug-in id 21): a list of hosts and the account's key in the query. The reply counts
// the hosts it updated.
//
// Record: DipDnsSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kDipDnsUpdateHost = "www.dipdns.com";
inline constexpr std::string_view kDipDnsErrorMessage =
    "Error Occurred While Processing Request - Check your configuration parameters!";
inline constexpr std::string_view kDipDnsUnknownMessage = "Check your configuration parameters!";

// "Updated 1 hostname" (one host) or "Updated <N> hostnames" in the reply is OK and the message;
// else "Error Occurred" is Critical, else Unknown, each with its message.
class DipDNSReplyParser {
 public:
  int16_t Parse(std::string_view body, size_t hostCount, std::string& errorText) const;
};

com::HRESULT CreateDipDNSObj(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
