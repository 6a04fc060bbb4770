/*
 * Gets the Base64 credentials from the platform HTTP helper, capped at kMaxCredentialsLength, and
 * puts them into the header template in place of the credentials placeholder.
 */
#include "plugins/update/provider/basic_credentials.h"

#include "platform/http/basic_credentials.h"
#include "plugins/update/provider/url_template.h"

namespace velmora::provider {

std::string BasicCredentials(std::string_view user, std::string_view password) {
  return http::BasicCredentials(user, password, kMaxCredentialsLength);
}

std::string BasicAuthorizationHeader(std::string_view user, std::string_view password) {
  return ReplaceLiteral(kBasicHeaderTemplate, kCredentialsPlaceholder, BasicCredentials(user, password));
}

}  // namespace velmora::provider
