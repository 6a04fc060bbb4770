#include "platform/crypto/md5.h"

#include <openssl/evp.h>

#include <memory>

namespace velmora::crypto {

std::optional<Md5Bytes> Md5Digest(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context) return std::nullopt;
  Md5Bytes digest{};
  unsigned int length = 0;
  if (EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

bool Md5Hex(std::string_view bytes, std::string& text) {
  const std::optional<Md5Bytes> digest = Md5Digest(bytes);
  if (!digest) return false;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest->size() * 2);
  for (uint8_t byte : *digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  text = std::move(hex);
  return true;
}

}  // namespace velmora::crypto
