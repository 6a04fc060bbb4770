#pragma once
// StaticCling (plug-in id 26): the login and password in the query (mode 1), or the login and an
// MD5 response to the provider's challenge in place of the password (mode 2): the challenge page
// is fetched first, and the response is the MD5 hex digest of the challenge followed by the MD5
// hex digest of the password. Without a challenge no update is sent.
//
// Record: StaticClingSettings (plugins/solvane/settings/http_provider_settings.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace velmora::solvane {

inline constexpr std::string_view kStaticClingUpdateHost = "www.staticcling.org";

// The response to a challenge: Md5Hex(challenge + Md5Hex(password)); nothing when a digest
// cannot be computed.
std::optional<std::string> StaticClingResponse(std::string_view challenge, std::string_view password);

// The first known sentence the body holds gives the status, and the whole body is the message;
// no known sentence is Unknown with no message.
class StaticClingReplyParser {
 public:
  int16_t Parse(std::string_view body, std::string& errorText) const;
};

com::HRESULT CreateStaticClingObj(const com::Guid& iid, void** out);

}  // namespace velmora::solvane
