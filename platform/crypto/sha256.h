#pragma once
// SHA-256 computed here rather than through OpenSSL: a console's login derives its password hash
// with it, and libcrypto, once opened, stays mapped for the life of the process (it cannot be
// unloaded), which would keep a few megabytes resident for one login.

#include <array>
#include <cstdint>
#include <span>

namespace velmora::crypto {

using Sha256Bytes = std::array<uint8_t, 32>;

class Sha256 {
 public:
  static constexpr size_t kBlockSize = 64;

  Sha256();
  // Hashes more of the message.
  void Update(std::span<const uint8_t> data);
  // The digest of everything given; the object is spent afterwards.
  Sha256Bytes Final();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, kBlockSize> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes given so far
};

}  // namespace velmora::crypto
