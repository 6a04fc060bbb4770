#pragma once
// EasyDNS (plug-in id 6): one host per account, sent over plain http with Basic credentials.
// An affiliate account adds the affiliate parameter that the installation keeps in the
// registry; without it the update is refused before any request.
//
// Record: EasyDnsSettings (plugins/update/settings/basic_auth_settings.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/product/product_info.h"

namespace velmora::update {

inline constexpr std::string_view kEasyDnsUpdateHost = "members.easydns.com";

// Where the affiliate parameter is kept (local machine): read only, never written by the system.
// The installation's affiliate setting, under the service's key.
inline std::string AffiliateKey() { return std::string(product::kServiceRegistryKey) + "\\SpecKey"; }
inline constexpr std::string_view kAffiliateValue = "EasyDns";
// The longest affiliate parameter taken (a 128-byte buffer with its terminating zero).
inline constexpr size_t kMaxAffiliateLength = 127;
inline constexpr std::string_view kNoAffiliateMessage =
    "Couldn't find the specific affiliate registry key! Please, contact your administrator.";

// The affiliate parameter, or nothing when the key or value is missing, empty or too long.
std::optional<std::string> ReadAffiliateParameter();

// A single-host reply: the first line, compared whole without regard to case with the known
// replies; a known one is reported after the host.
class EasyDnsReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateEasyDnsObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
