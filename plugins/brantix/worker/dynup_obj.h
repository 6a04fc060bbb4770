#pragma once
// Dynup (plug-in id 15): one host and its password in the query; the address is not sent (the
// provider takes the one the request comes from). Only a reply with HTTP status 200 is read.
//
// Record: DynupSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kDynupUpdateHost = "www.dynup.net";

// The body is reported after the host; "Password Incorrect" in it is Critical, else
// "Update complete!" is OK, else Unknown.
class DynupReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateDynupObj(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
