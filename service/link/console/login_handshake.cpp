/*
 * Turns a console login into a step that opens the session, or that waits until the peer's
 * back-off ends; any other message yields a default step.
 */
#include "service/link/console/login_handshake.h"

#include "protocol/wire/message_codes.h"

namespace velmora::link {

server::Handshake::Step LoginHandshake::Offer(const wire::ProtocolMessage& message,
                                              std::vector<wire::ProtocolMessage>& /*replies*/) {
  if (message.Kind() != wire::MSG_KIND_DATA || message.Code() != wire::MSG_LOGIN) return {};
  // When Admit refuses, turn_ holds the time the login may be checked.
  if (!guard_.Admit(peer_, Clock::now(), turn_)) return {Next::kLater, *turn_, {}};
  return {Next::kOpen, {}, {}};
}

}  // namespace velmora::link
