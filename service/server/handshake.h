#pragma once
// What a server reads from a connection before it opens a session for it: a console's login, an
// active node's key proof. A handshake lives on the listener thread; it sees each message that
// arrives before the session opens and says what comes next.

#include <chrono>
#include <string>
#include <vector>

#include "protocol/wire/protocol_message.h"

namespace velmora::server {

class Handshake {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Next {
    kWait,    // the message is taken (or ignored); read the next one
    kLater,   // offer the same message again at `retryAt`, reading nothing more meanwhile
    kOpen,    // open the session; the message is its first
    kRefuse,  // close the connection
  };
  struct Step {
    Next next = Next::kWait;
    Clock::time_point retryAt{};
    std::string cause;  // kRefuse: why, for the log; empty when the handshake logged it itself
  };

  virtual ~Handshake() = default;
  // One message that arrived; answers to send at once go into `replies`.
  virtual Step Offer(const wire::ProtocolMessage& message, std::vector<wire::ProtocolMessage>& replies) = 0;
  // Whether the connection has sent a well-formed start of the handshake; a full waiting pool
  // never drops such a connection for a newcomer that has not (see waiting_pool.h).
  virtual bool Begun() const { return false; }
};

}  // namespace velmora::server
