#include "platform/http/basic_credentials.h"

#include <openssl/evp.h>

namespace velmora::http {

std::string BasicCredentials(std::string_view user, std::string_view password, size_t maxLength) {
  const std::string plain = std::string(user) + ":" + std::string(password);
  const size_t encodedLength = (plain.size() + 2) / 3 * 4;
  if (encodedLength > maxLength) return {};
  std::string encoded(encodedLength + 1, '\0');  // EVP_EncodeBlock writes a terminating zero
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                      reinterpret_cast<const unsigned char*>(plain.data()),
                                      static_cast<int>(plain.size()));
  encoded.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return encoded;
}

}  // namespace velmora::http
