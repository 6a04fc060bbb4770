#pragma once
// HMAC-SHA256, random bytes from the system's generator and a comparison that takes the same
// time whatever the bytes: what a pre-shared-key challenge and response needs; and PBKDF2 over
// HMAC-SHA256 for stored password hashes. None of them opens OpenSSL (see sha256.h).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/crypto/sha256.h"

namespace velmora::crypto {

// The HMAC of `data` under `key` (always computed; optional for the callers' sake).
std::optional<Sha256Bytes> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);

// Fills `out` with the PBKDF2 key PBKDF2-HMAC-SHA256 derives from `password` and `salt` in
// `iterations` rounds; false when `iterations` is below 1.
bool Pbkdf2HmacSha256(std::string_view password, std::span<const uint8_t> salt, int iterations,
                      std::span<uint8_t> out);

// `count` bytes from the system's cryptographic generator; nothing when it fails.
std::optional<std::vector<uint8_t>> RandomBytes(size_t count);

// True when both hold the same bytes; the time taken depends only on the lengths.
bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace velmora::crypto
