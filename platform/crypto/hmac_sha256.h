#pragma once
// HMAC-SHA256, random bytes from the system's generator and a comparison that takes the same
// time whatever the bytes: what a pre-shared-key challenge and response needs; and PBKDF2 over
// HMAC-SHA256 for stored password hashes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::crypto {

using Sha256Bytes = std::array<uint8_t, 32>;

// The HMAC of `data` under `key`; nothing when it cannot be computed.
std::optional<Sha256Bytes> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);

// Fills `out` with the PBKDF2 key PBKDF2-HMAC-SHA256 derives from `password` and `salt` in
// `iterations` rounds; false when it cannot be computed.
bool Pbkdf2HmacSha256(std::string_view password, std::span<const uint8_t> salt, int iterations,
                      std::span<uint8_t> out);

// `count` bytes from the system's cryptographic generator; nothing when it fails.
std::optional<std::vector<uint8_t>> RandomBytes(size_t count);

// True when both hold the same bytes; the time taken depends only on the lengths.
bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace velmora::crypto
