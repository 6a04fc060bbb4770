#pragma once
// Basic credentials, sent by the providers that authenticate in a header: the Base64 form
// (standard alphabet, "=" padding, no line breaks) of the user, ":" and the password, byte for
// byte as stored, on the one extra header line "Authorization: Basic <credentials>\r\n".

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::provider {

inline constexpr std::string_view kBasicHeaderTemplate = "Authorization: Basic ###CREDENTIALS###\r\n";
// The header that a worker keeping its credentials sends before it read a record, and the one
// sent when the credentials do not fit: the template with nothing in place of the credentials.
inline constexpr std::string_view kEmptyBasicHeader = "Authorization: Basic \r\n";
// The encoded credentials have room for 256 characters: user and password together up to 192
// bytes, the colon counted.
inline constexpr size_t kMaxCredentialsLength = 256;

// The encoded credentials; empty when they would not fit kMaxCredentialsLength.
std::string BasicCredentials(std::string_view user, std::string_view password);
// kBasicHeaderTemplate with the credentials in place (an empty value when they do not fit).
std::string BasicAuthorizationHeader(std::string_view user, std::string_view password);

}  // namespace velmora::provider
