#pragma once
// Dynam (plug-in id 14): one host, with the user and password in the query. The reply is free
// text whose words tell the outcome.
//
// Record: DynamSettings (plugins/brantix/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::brantix {

inline constexpr std::string_view kDynamUpdateHost = "www.dynam.ac";

// The body without its "<br>" tags is reported after the host. The first of "Error", "Duplicate"
// and "Update" that occurs anywhere in the reply (case counts, also inside a longer word, as in
// "Errors" or "Updated") decides: the first two are Critical, "Update" OK; none of them is
// Unknown.
class DynamReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string_view host, std::string& errorText) const;
};

com::HRESULT CreateDynamObj(const com::Guid& iid, void** out);

}  // namespace velmora::brantix
