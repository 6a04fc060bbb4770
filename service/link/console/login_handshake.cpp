#include "service/link/console/login_handshake.h"

#include "protocol/wire/message_codes.h"

namespace velmora::link {

Handshake::Step LoginHandshake::Offer(const ProtocolMessage& message, std::vector<ProtocolMessage>& /*replies*/) {
  if (message.Kind() != MSG_KIND_DATA || message.Code() != MSG_LOGIN) return {};
  if (const auto turn = guard_.Admit(peer_, Clock::now())) return {Next::kLater, *turn, {}};
  return {Next::kOpen, {}, {}};
}

}  // namespace velmora::link
