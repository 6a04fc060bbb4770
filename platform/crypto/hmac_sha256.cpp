#include "platform/crypto/hmac_sha256.h"

#include "platform/openssl/openssl_library.h"

namespace velmora::crypto {

std::optional<Sha256Bytes> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  const openssl::Functions* libcrypto = openssl::LoadCrypto();
  if (!libcrypto) return std::nullopt;
  Sha256Bytes out{};
  unsigned int length = 0;
  static const uint8_t kEmpty = 0;
  if (!libcrypto->HMAC(libcrypto->EVP_sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
                 data.empty() ? &kEmpty : data.data(), data.size(), out.data(), &length) ||
      length != out.size()) {
    return std::nullopt;
  }
  return out;
}

bool Pbkdf2HmacSha256(std::string_view password, std::span<const uint8_t> salt, int iterations,
                      std::span<uint8_t> out) {
  const openssl::Functions* libcrypto = openssl::LoadCrypto();
  return libcrypto && libcrypto->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                       static_cast<int>(salt.size()), iterations, libcrypto->EVP_sha256(),
                                       static_cast<int>(out.size()), out.data()) == 1;
}

std::optional<std::vector<uint8_t>> RandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  if (count == 0) return bytes;
  const openssl::Functions* libcrypto = openssl::LoadCrypto();
  if (!libcrypto || libcrypto->RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return bytes;
}

bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Every byte is looked at, and the compiler cannot stop at the first difference through the
  // volatile accumulator.
  volatile uint8_t differences = 0;
  for (size_t i = 0; i < a.size(); ++i) differences = differences | static_cast<uint8_t>(a[i] ^ b[i]);
  return differences == 0;
}

}  // namespace velmora::crypto
