#include "service/engine/settings/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace velmora::engine {

namespace {

constexpr int kIterations = 60000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string Hex(const unsigned char* data, size_t size) {
  std::string out;
  char byte[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
  }
  return out;
}

bool Unhex(std::string_view text, std::vector<unsigned char>& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (size_t j = 0; j < 2; ++j) {
      const char c = text[i + j];
      unsigned d;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      else return false;
      value = value * 16 + d;
    }
    out.push_back(static_cast<unsigned char>(value));
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, size_t outSize) {
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> lock(oneAtATime);
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(outSize), out) == 1;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) { return stored.starts_with(kPasswordHashPrefix); }
bool IsLockedPassword(std::string_view stored) { return stored == kLockedPassword; }

std::string HashPassword(std::string_view password) {
  if (password.empty()) return {};
  std::vector<unsigned char> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) std::abort();
  unsigned char hash[kHashBytes];
  if (!Derive(password, salt, kIterations, hash, sizeof hash)) std::abort();
  return std::string(kPasswordHashPrefix) + std::to_string(kIterations) + "$" +
         Hex(salt.data(), salt.size()) + "$" + Hex(hash, sizeof hash);
}

bool VerifyPassword(std::string_view stored, std::string_view candidate) {
  // A password text holds no zero byte; refusing one also keeps "secret\0" from matching
  // "secret" (HMAC pads short keys with zeros).
  if (candidate.find('\0') != std::string_view::npos || IsLockedPassword(stored)) return false;
  if (!IsPasswordHash(stored)) {
    // A plain value from an older version (or the empty password).
    if (stored.size() != candidate.size()) return false;
    return CRYPTO_memcmp(stored.data(), candidate.data(), stored.size()) == 0;
  }
  // $pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>
  std::string_view rest = stored.substr(kPasswordHashPrefix.size());
  const size_t a = rest.find('$');
  const size_t b = a == std::string_view::npos ? a : rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  const int iterations = std::atoi(std::string(rest.substr(0, a)).c_str());
  std::vector<unsigned char> salt, expected;
  if (iterations < 1 || !Unhex(rest.substr(a + 1, b - a - 1), salt) || !Unhex(rest.substr(b + 1), expected) ||
      expected.empty() || expected.size() > 64)
    return false;
  std::vector<unsigned char> actual(expected.size());
  if (!Derive(candidate, salt, iterations, actual.data(), actual.size())) return false;
  return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

}  // namespace velmora::engine
