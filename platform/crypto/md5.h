#pragma once
// MD5 digests as the GnuDIP, StaticCling and 3domain peers expect them: of exactly the bytes
// given (zero bytes included), as 16 raw bytes or as 32 lower-case hexadecimal digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::crypto {

using Md5Bytes = std::array<uint8_t, 16>;

// The raw digest; nothing when the digest cannot be computed.
std::optional<Md5Bytes> Md5Digest(std::string_view bytes);

// The digest as 32 lower-case hexadecimal digits. On failure gives false and leaves `text`
// unchanged.
bool Md5Hex(std::string_view bytes, std::string& text);

}  // namespace velmora::crypto
