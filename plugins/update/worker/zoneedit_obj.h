#pragma once
// ZoneEdit (plug-in id 11): several hosts per account, plain http, Basic credentials. The reply
// holds one tag per host, each ending with ">"; the account's status is the worst of its hosts.
//
// Record: ZoneEditSettings (plugins/update/settings/basic_auth_settings.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kZoneEditUpdateHost = "dynamic.zoneedit.com";

// Per-host replies cut after each ">": a tag in which "SUCCESS" occurs is OK, else one in which
// "ERROR" occurs is Critical (case counts; found anywhere in the tag).
class ZoneEditReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& hosts, std::string& errorText) const;
};

com::HRESULT CreateZoneEditObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
