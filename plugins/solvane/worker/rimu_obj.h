#pragma once
// Rimuhosting (plug-in id 29): the user and password and a list of hosts in the query. The reply
// is one text that begins "OK:" or "ERROR:".
//
// Record: RimuSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kRimuUpdateHost = "rimuhosting.com";

// The body without white space at its end is the message; "OK:" in it is OK, else "ERROR:" is
// Critical, else Unknown.
class RimuReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateRimuObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
