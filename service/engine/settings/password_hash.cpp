#include "service/engine/settings/password_hash.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/hmac_sha256.h"

namespace velmora::engine {

namespace {

constexpr int kIterations = 60000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr size_t kMaxHashBytes = 64;
constexpr char kSeparator = '$';
// How many bytes of a stored value's first marker-length bytes may differ from the marker for the
// value still to count as a hash text (a damaged one).
constexpr size_t kMarkerBytesDamaged = 2;

// The parts of a hash text: $pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>.
struct HashParts {
  int iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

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
  return crypto::Pbkdf2HmacSha256(password, salt, iterations, std::span<uint8_t>(out, outSize));
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The iterations, salt and hash of the body behind the marker ("<iterations>$<salt>$<hash>");
// false when a part does not read.
bool ParseBody(std::string_view body, HashParts& parts) {
  const size_t a = body.find(kSeparator);
  const size_t b = a == std::string_view::npos ? a : body.find(kSeparator, a + 1);
  if (b == std::string_view::npos) return false;
  const std::string_view iterations = body.substr(0, a);
  if (!AllDigits(iterations) || iterations.size() > 9) return false;
  parts.iterations = std::atoi(std::string(iterations).c_str());
  return parts.iterations >= 1 && Unhex(body.substr(a + 1, b - a - 1), parts.salt) &&
         Unhex(body.substr(b + 1), parts.hash) && !parts.hash.empty() && parts.hash.size() <= kMaxHashBytes;
}

bool ParseHash(std::string_view stored, HashParts& parts) {
  return stored.starts_with(kPasswordHashPrefix) && ParseBody(stored.substr(kPasswordHashPrefix.size()), parts);
}

// True when the value's first bytes are the marker with at most a couple of bytes changed.
bool HasNearMarker(std::string_view stored) {
  if (stored.size() < kPasswordHashPrefix.size()) return false;
  size_t differing = 0;
  for (size_t i = 0; i < kPasswordHashPrefix.size(); ++i) differing += stored[i] != kPasswordHashPrefix[i];
  return differing <= kMarkerBytesDamaged;
}

// True when the value ends in a hash's body behind a separator, whatever stands before it: the
// iterations, and a salt and a hash each at least half as long as the ones this service writes.
bool HasHashBody(std::string_view stored) {
  size_t at = stored.size();
  for (int separators = 0; separators < 3; ++separators) {
    at = at == 0 ? std::string_view::npos : stored.rfind(kSeparator, at - 1);
    if (at == std::string_view::npos) return false;
  }
  HashParts parts;
  return ParseBody(stored.substr(at + 1), parts) && parts.salt.size() >= kSaltBytes / 2 &&
         parts.hash.size() >= kHashBytes / 2;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) {
  HashParts parts;
  return ParseHash(stored, parts);
}

bool IsDamagedPasswordHash(std::string_view stored) {
  return !IsPasswordHash(stored) && (HasNearMarker(stored) || HasHashBody(stored));
}

bool IsLockedPassword(std::string_view stored) { return stored == kLockedPassword; }

std::string HashPassword(std::string_view password) {
  if (password.empty()) return {};
  const std::optional<std::vector<uint8_t>> salt = crypto::RandomBytes(kSaltBytes);
  if (!salt) std::abort();
  unsigned char hash[kHashBytes];
  if (!Derive(password, *salt, kIterations, hash, sizeof hash)) std::abort();
  return std::string(kPasswordHashPrefix) + std::to_string(kIterations) + kSeparator +
         Hex(salt->data(), salt->size()) + kSeparator + Hex(hash, sizeof hash);
}

bool VerifyPassword(std::string_view stored, std::string_view candidate) {
  // A password text holds no zero byte; refusing one also keeps "secret\0" from matching
  // "secret" (HMAC pads short keys with zeros).
  if (candidate.find('\0') != std::string_view::npos || IsLockedPassword(stored)) return false;
  HashParts parts;
  if (ParseHash(stored, parts)) {
    std::vector<unsigned char> actual(parts.hash.size());
    if (!Derive(candidate, parts.salt, parts.iterations, actual.data(), actual.size())) return false;
    return crypto::ConstantTimeEqual(actual, parts.hash);
  }
  // A damaged hash is never taken for a plain value: its own text must not log in.
  if (stored.starts_with(kPasswordHashPrefix) || IsDamagedPasswordHash(stored)) return false;
  // A plain value from an older version (or the empty password).
  return crypto::ConstantTimeEqual(std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()),
                                   std::span(reinterpret_cast<const uint8_t*>(candidate.data()), candidate.size()));
}

}  // namespace velmora::engine
