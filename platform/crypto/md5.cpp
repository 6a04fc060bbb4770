/*
 * Computes MD5 through the libcrypto functions that openssl::LoadCrypto gives, so a library that
 * cannot be loaded or any failing digest step yields nothing; Md5Hex builds on Md5Digest and turns
 * its 16 bytes into hex.
 */
#include "platform/crypto/md5.h"

#include <memory>

#include "platform/openssl/openssl_library.h"

namespace velmora::crypto {

std::optional<Md5Bytes> Md5Digest(std::string_view bytes) {
  const openssl::Functions* libcrypto = openssl::LoadCrypto();
  if (!libcrypto) return std::nullopt;
  // The context is released with the library's own free function on every return path below.
  std::unique_ptr<EVP_MD_CTX, decltype(libcrypto->EVP_MD_CTX_free)> context(libcrypto->EVP_MD_CTX_new(), libcrypto->EVP_MD_CTX_free);
  if (!context) return std::nullopt;
  Md5Bytes digest{};
  unsigned int length = 0;
  // A reported length other than 16 counts as failure, like any step that does not return 1.
  if (libcrypto->EVP_DigestInit_ex(context.get(), libcrypto->EVP_md5(), nullptr) != 1 ||
      libcrypto->EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      libcrypto->EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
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
    // High nibble first, so 0x90 becomes "90".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  // Assigned only after the digest succeeded, so a failure leaves the caller's text as it was.
  text = std::move(hex);
  return true;
}

}  // namespace velmora::crypto
