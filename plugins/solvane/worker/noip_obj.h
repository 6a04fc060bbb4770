#pragma once
// No-IP (plug-in id 28): the user and password in the query, then the hosts and the groups to
// update, each list only when it is not empty. The reply has one line per host or group,
// "<name>:<code>".
//
// Record: NoIpSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kNoIpUpdateHost = "dynupdate.no-ip.com";

// Each line with a known code after its first ":" is reported with the code's message in place
// of the code (lines joined by a line feed) and raises the status to the code's; other lines are
// not shown.
class NoIPReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateNoIPObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
