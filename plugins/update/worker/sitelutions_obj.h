#pragma once
// Sitelutions (plug-in id 7): record ids, user and password in the query, an optional TTL; one
// reply line per record id. The worker is an IdListObj.
//
// Record: IdListSettings with a TTL (plugins/update/settings/url_credentials_settings.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::update {

inline constexpr std::string_view kSitelutionsUpdateHost = "www.sitelutions.com";

// Per-host replies, one line per record id, classified by the line's first word.
class SitelutionsReplyParser {
 public:
  int16_t Parse(std::string_view body, const std::vector<std::string>& ids, std::string& errorText) const;
};

com::HRESULT CreateSitelutionsObj(const com::Guid& iid, void** out);

}  // namespace velmora::update
