#pragma once
// What the console server reads from a connection before it opens a session: its login. Any
// other message before it is ignored, as the protocol has it. A login from an address whose
// earlier logins were refused waits out the address's back-off (LoginGuard) outside the waiting
// pool, without a session; the password itself is checked on the session's thread.

#include <optional>
#include <string>

#include "service/link/console/login_guard.h"
#include "service/server/handshake.h"

namespace velmora::link {

class LoginHandshake : public server::Handshake {
 public:
  LoginHandshake(LoginGuard& guard, std::string peer) : guard_(guard), peer_(std::move(peer)) {}
  Step Offer(const wire::ProtocolMessage& message, std::vector<wire::ProtocolMessage>& replies) override;

 private:
  LoginGuard& guard_;
  std::string peer_;
  std::optional<Clock::time_point> turn_;  // when the login may be checked, once it had to wait
};

}  // namespace velmora::link
