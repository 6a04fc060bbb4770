/*
 * Loads, creates and checks the pair's pre-shared link key. The key file is read with a size cap,
 * stripped of whitespace and decoded from hex. A new key is random bytes written as lowercase hex
 * with a newline. A proof is an HMAC-SHA256 over the label, a role byte and both challenges, and
 * checking it recomputes the proof and compares the two.
 */
#include "service/monitor/pair/link_key.h"

#include <cctype>

#include "platform/crypto/hmac_sha256.h"
#include "platform/machine/machine_root.h"
#include "platform/persist/private_file.h"

namespace velmora::pair {

namespace {

constexpr size_t kMaxKeyFileSize = 4096;
constexpr const char* kProofLabel = "velmora high-availability link";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whitespace anywhere, line breaks included, is dropped before the digits are paired. An odd digit
// count or any non-hex character refuses the whole text. For example, "0a ff\n" gives the digits
// "0aff" and the bytes {0x0a, 0xff}. Empty text decodes to an empty key, which LoadLinkKey then
// refuses by its size.
std::optional<LinkKey> DecodeKey(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  LinkKey key;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexValue(digits[i]);
    const int lo = HexValue(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return key;
}

}  // namespace

std::string LinkKeyPath() { return machine::JoinPath(machine::RegistryFolder(), kLinkKeyFileName); }

std::optional<LinkKey> LoadLinkKey(std::string& why) {
  const std::string path = LinkKeyPath();
  const auto text = persist::ReadPrivateFile(path, kMaxKeyFileSize, "the key file", why);
  if (!text) return std::nullopt;
  auto key = DecodeKey(*text);
  // A key that decodes but is too short is still refused. For example, 30 digits give 15 bytes,
  // which is below 16. The message counts the minimum in digits, twice the byte size.
  if (!key || key->size() < kMinLinkKeySize) {
    why = "the key file " + path + " does not hold a key of at least " + std::to_string(kMinLinkKeySize * 2) +
          " hexadecimal digits";
    return std::nullopt;
  }
  return key;
}

persist::Creation CreateLinkKeyIfMissing(std::string& why) {
  // The folder must exist before the private file can be created in it.
  if (!machine::EnsureFolder(machine::RegistryFolder(), 0755)) {
    why = "cannot create " + machine::RegistryFolder();
    return persist::Creation::kFailed;
  }
  return persist::CreatePrivateFile(
      LinkKeyPath(),
      []() -> std::optional<std::string> {
        // When the random source fails, nothing is written. Each byte becomes two lowercase
        // digits, so 0xa7 gives "a7" and 32 bytes give 64 digits. The trailing newline does no
        // harm because DecodeKey skips whitespace.
        const auto key = crypto::RandomBytes(kLinkKeySize);
        if (!key) return std::nullopt;
        static const char* digits = "0123456789abcdef";
        std::string text;
        for (uint8_t b : *key) {
          text.push_back(digits[b >> 4]);
          text.push_back(digits[b & 15]);
        }
        text.push_back('\n');
        return text;
      },
      why);
}

static_assert(std::tuple_size_v<crypto::Sha256Bytes> == kLinkProofSize, "a proof is one HMAC-SHA256");

std::vector<uint8_t> LinkProof(const LinkKey& key, LinkRole role, std::span<const uint8_t> verifierChallenge,
                               std::span<const uint8_t> proverChallenge) {
  // The input is the label's bytes without the terminator, one role byte ('A' or 'S'), the
  // verifier's challenge and then the prover's challenge. Because of the role byte, the same two
  // challenges give a different input for each role.
  std::vector<uint8_t> data(kProofLabel, kProofLabel + std::char_traits<char>::length(kProofLabel));
  data.push_back(static_cast<uint8_t>(role));
  data.insert(data.end(), verifierChallenge.begin(), verifierChallenge.end());
  data.insert(data.end(), proverChallenge.begin(), proverChallenge.end());
  const auto mac = crypto::HmacSha256(key, data);
  // An empty result means the HMAC could not be computed.
  if (!mac) return {};
  return {mac->begin(), mac->end()};
}

bool CheckLinkProof(const LinkKey& key, LinkRole role, std::span<const uint8_t> verifierChallenge,
                    std::span<const uint8_t> proverChallenge, std::span<const uint8_t> proof) {
  const auto expected = LinkProof(key, role, verifierChallenge, proverChallenge);
  // An empty expected proof is a mismatch, so a failed HMAC cannot accept an empty proof.
  return !expected.empty() && crypto::ConstantTimeEqual(expected, proof);
}

}  // namespace velmora::pair
