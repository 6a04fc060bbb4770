#pragma once
// BLRF (plug-in id 23): a domain, the user's hash and password in the query. The reply reports
// an outcome code and its text inside a comment: "ERROR:<code>:...STR_ERROR:<text>-->".
//
// Record: BlrfSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kBlrfUpdateHost = "www.blrf.net";
inline constexpr std::string_view kBlrfUnreadableReply = "Error trying to parse the response.";

// A known code gives its status and "Error code: <code>; Error string: <text>."; a reply without
// a code and a text is Unknown with kBlrfUnreadableReply; an unknown code is Unknown with no text.
class BLRFReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateBLRFObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
