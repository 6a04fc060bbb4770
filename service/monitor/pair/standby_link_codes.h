#pragma once
// The codes of the standby link between an active node (A) and its standby (S); every message is
// of kind MSG_KIND_DATA. A key proof opens every link, before the hello: the active sends a fresh
// challenge, the standby answers with its own challenge and its proof, the active sends its
// proof. Any other message before the proof ends the connection.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "protocol/wire/protocol_message.h"

namespace velmora::pair {

enum HaMessageCode : uint16_t {
  HA_HEARTBEAT = 200,         // S to every A
  HA_HELLO = 210,             // A to S: the computer ID
  HA_GOODBYE = 212,           // A to S before an orderly disconnect
  HA_INIT = 213,              // S to A: procedure, address, mask
  HA_READY = 214,             // A to S; for ha::FAILOVER_QUERY_IP the address and mask
  HA_FAILOVER_REQUEST = 215,  // S to A
  HA_FAILOVER_DONE = 216,     // A to S
  HA_FAILOVER_FAILED = 217,   // A to S
  HA_FORCE_FAILED = 218,      // A to S
  HA_FORCE_SHUTDOWN = 219,    // S to A
  HA_FORCE_DONE = 220,        // A to S
  HA_INIT_TAKEN_OVER = 221,   // S to A instead of HA_INIT
  HA_FAILBACK_REQUEST = 230,  // A to S
  HA_FAILBACK_OK = 231,       // S to A: procedure, address, mask
  HA_FAILBACK_REFUSED = 232,  // S to A
  HA_AUTH_CHALLENGE = 240,    // A to S: the active's challenge
  HA_AUTH_ANSWER = 241,       // S to A: the standby's challenge, its proof
  HA_AUTH_PROOF = 242,        // A to S: the active's proof
};

// How long either side waits for the other's part of the proof.
inline constexpr std::chrono::seconds kLinkProofDeadline{5};

// The bytes of a fresh challenge, and of a proof (an HMAC-SHA256).
inline constexpr size_t kChallengeSize = 32;
inline constexpr size_t kLinkProofSize = 32;
// The largest frame payload the standby reads before the active has proven the key: a challenge
// or a proof with its message header.
inline constexpr size_t kMaxProofPayload = wire::kMessageHeaderSize + std::max(kChallengeSize, kLinkProofSize);

}  // namespace velmora::pair
