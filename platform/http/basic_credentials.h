#pragma once
// Basic credentials for an "Authorization: Basic" header: the Base64 form (standard alphabet,
// "=" padding, no line breaks, which a header value cannot hold) of the user, ":" and the
// password, byte for byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::http {

// The encoded credentials; empty when they would be longer than `maxLength` characters.
std::string BasicCredentials(std::string_view user, std::string_view password, size_t maxLength);

}  // namespace velmora::http
