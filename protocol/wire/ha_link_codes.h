#pragma once
// The key proof that opens every standby link, before the hello: the active sends a fresh
// challenge, the standby answers with its own challenge and its proof, the active sends its
// proof. Any other message before the proof ends the connection.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "protocol/wire/protocol_message.h"

namespace velmora::monitor {

inline constexpr uint16_t HA_AUTH_CHALLENGE = 240;  // A to S: the active's challenge
inline constexpr uint16_t HA_AUTH_ANSWER = 241;     // S to A: the standby's challenge, its proof
inline constexpr uint16_t HA_AUTH_PROOF = 242;      // A to S: the active's proof

// How long either side waits for the other's part of the proof.
inline constexpr std::chrono::seconds kLinkProofDeadline{5};

// The bytes of a fresh challenge, and of a proof (an HMAC-SHA256).
inline constexpr size_t kChallengeSize = 32;
inline constexpr size_t kLinkProofSize = 32;
// The largest frame payload the standby reads before the active has proven the key: a challenge
// or a proof with its message header.
inline constexpr size_t kMaxProofPayload = link::kMessageHeaderSize + std::max(kChallengeSize, kLinkProofSize);

}  // namespace velmora::monitor
