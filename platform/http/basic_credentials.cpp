/*
 * Builds Basic credentials, refusing any whose encoded form would exceed the caller's limit.
 */
#include "platform/http/basic_credentials.h"

#include "platform/text/base64_coder.h"

namespace velmora::http {

std::string BasicCredentials(std::string_view user, std::string_view password, size_t maxLength) {
  const std::string plain = std::string(user) + ":" + std::string(password);
  // The encoded length is known before encoding; for example, "ab:cd" has 5 bytes, so (5+2)/3*4
  // gives 8.
  if ((plain.size() + 2) / 3 * 4 > maxLength) return {};
  return text::Base64Coder::Encode(plain);
}

}  // namespace velmora::http
