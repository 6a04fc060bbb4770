#pragma once
// The pre-shared key of a high-availability pair and the proof of holding it. Both services of a
// pair keep the same key in <root>/etc/velmora/ha-link.key (64 hexadecimal digits, a 32-byte
// key), mode 0600 and owned by the service's user; a key file that others may read or that
// belongs to someone else is refused. Before the hello, each side proves it holds the key by an
// HMAC-SHA256 over both sides' fresh random challenges, under a label of its own role so that a
// proof cannot be sent back as the other side's.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/persist/atomic_file.h"
#include "service/monitor/pair/standby_link_codes.h"

namespace velmora::pair {

inline constexpr const char* kLinkKeyFileName = "ha-link.key";
inline constexpr size_t kLinkKeySize = 32;
inline constexpr size_t kMinLinkKeySize = 16;

using LinkKey = std::vector<uint8_t>;

// <root>/etc/velmora/ha-link.key
std::string LinkKeyPath();

// The key; nothing, with the reason in `why`, when there is none or it is refused.
std::optional<LinkKey> LoadLinkKey(std::string& why);

// Writes a new random key file when there is none (mode 0600, the calling user's).
persist::Creation CreateLinkKeyIfMissing(std::string& why);

enum class LinkRole : uint8_t { kActive = 'A', kStandby = 'S' };

// The proof a side of `role` gives: HMAC(key, label of the role, the verifier's challenge, the
// prover's own challenge).
std::vector<uint8_t> LinkProof(const LinkKey& key, LinkRole role, std::span<const uint8_t> verifierChallenge,
                               std::span<const uint8_t> proverChallenge);
// Whether `proof` is the one a side of `role` must give; compared in constant time.
bool CheckLinkProof(const LinkKey& key, LinkRole role, std::span<const uint8_t> verifierChallenge,
                    std::span<const uint8_t> proverChallenge, std::span<const uint8_t> proof);

}  // namespace velmora::pair
