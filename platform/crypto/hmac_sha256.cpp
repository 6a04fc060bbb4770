#include "platform/crypto/hmac_sha256.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "platform/crypto/sha256.h"

namespace velmora::crypto {

namespace {

// HMAC-SHA256 under one key: the hash states after the key's inner and outer pads, so that each
// message costs only its own blocks (PBKDF2 hashes tens of thousands of them under one key).
class KeyedHmac {
 public:
  explicit KeyedHmac(std::span<const uint8_t> key) {
    std::array<uint8_t, Sha256::kBlockSize> block{};
    if (key.size() > block.size()) {
      Sha256 hashed;
      hashed.Update(key);
      const Sha256Bytes digest = hashed.Final();
      std::copy(digest.begin(), digest.end(), block.begin());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    for (uint8_t& byte : block) byte ^= 0x36;
    inner_.Update(block);
    for (uint8_t& byte : block) byte ^= 0x36 ^ 0x5c;
    outer_.Update(block);
  }

  Sha256Bytes Mac(std::span<const uint8_t> first, std::span<const uint8_t> second = {}) const {
    Sha256 inner = inner_;
    inner.Update(first);
    inner.Update(second);
    const Sha256Bytes innerDigest = inner.Final();
    Sha256 outer = outer_;
    outer.Update(innerDigest);
    return outer.Final();
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::optional<Sha256Bytes> HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return KeyedHmac(key).Mac(data);
}

bool Pbkdf2HmacSha256(std::string_view password, std::span<const uint8_t> salt, int iterations,
                      std::span<uint8_t> out) {
  if (iterations < 1) return false;
  const KeyedHmac mac(Bytes(password));
  for (uint32_t block = 1; !out.empty(); ++block) {
    const std::array<uint8_t, 4> index = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                                          static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
    Sha256Bytes u = mac.Mac(salt, index);
    Sha256Bytes sum = u;
    for (int i = 1; i < iterations; ++i) {
      u = mac.Mac(u);
      for (size_t j = 0; j < sum.size(); ++j) sum[j] ^= u[j];
    }
    const size_t take = std::min(out.size(), sum.size());
    std::copy_n(sum.begin(), take, out.begin());
    out = out.subspan(take);
  }
  return true;
}

std::optional<std::vector<uint8_t>> RandomBytes(size_t count) {
  // The kernel's generator, as OpenSSL's seeds from: no library to open for a salt or a challenge.
  std::vector<uint8_t> bytes(count);
  for (size_t filled = 0; filled < count;) {
    const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    filled += static_cast<size_t>(got);
  }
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
