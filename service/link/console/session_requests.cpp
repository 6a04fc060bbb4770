// Logging in and changing the console password.
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/console_login.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/settings/console_password_file.h"
#include "service/link/console/console_requests.h"

namespace velmora::link {

namespace {

// The password's bytes (no data: the empty password). A refused login ends the session once the
// refusal has been sent, so every guess costs a new connection, and the next logins from the same
// address each wait out a delay that grows with its refusals (the server holds them back).
void Login(ConsoleRequest& r) {
  auto& settings = r.engine.Context().settings;
  auto& log = r.engine.Context().log;
  const std::string address = r.connection.PeerAddress();
  if (settings.CheckConsolePassword(wire::DataText(r.message))) {
    r.connection.SetLoggedIn(true);
    r.Reply(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK);
    return;
  }
  const auto now = LoginGuard::Clock::now();
  if (settings.IsConsolePasswordLocked() && r.logins.LockedNoticeDue(now)) {
    log.Write("Console logins are refused: the console password could not be read from a damaged Conf.dat. "
              "Stop the service, remove Conf.dat, start the service and set a new password");
  } else if (settings.IsConsolePasswordUnset() && r.logins.LockedNoticeDue(now)) {
    log.Write("Console logins are refused: no console password is set. Put one in " + engine::ConsolePasswordPath() +
              " (mode 0600) and restart the service");
  }
  // A line the guard holds back is written by the console server when it falls due.
  for (const std::string& line : r.logins.Refused(address, now)) log.Write(line);
  r.connection.SetLoggedIn(false);
  r.Reply(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED);
  r.connection.CloseAfterReplies();
}

// The old password, a tab and the new one (which may hold further tabs).
void ChangePassword(ConsoleRequest& r) {
  auto& settings = r.engine.Context().settings;
  const std::string text = wire::DataText(r.message);
  const size_t tab = text.find('\t');
  // A new password holding a zero byte, or longer than a login may carry, could never be sent
  // back by a login: refused, so that the console is not locked out. The empty password is
  // refused too: it would let any local account in, and through a script notifier run as the
  // service's user.
  if (tab == std::string::npos || tab + 1 == text.size() || text.find('\0', tab + 1) != std::string::npos ||
      text.size() - tab - 1 > wire::kMaxConsolePasswordSize ||
      !settings.CheckConsolePassword(text.substr(0, tab))) {
    r.Reply(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED);
    return;
  }
  // On disk before the answer, so that a crash cannot bring the old password back; a change that
  // cannot be saved is answered with why, and the old password stays.
  std::string error;
  if (!r.engine.StoreConsolePassword(text.substr(tab + 1), &error)) {
    r.engine.Context().log.Write("The console password was not changed: " + error);
    r.Reply(wire::ChangeNotSavedAnswer(wire::MSG_CHANGE_PASSWORD, error));
    return;
  }
  r.Reply(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED);
}

}  // namespace

void RegisterSessionRequests(ConsoleDispatcher& dispatcher) {
  dispatcher.Register(wire::MSG_LOGIN, Login);
  dispatcher.Register(wire::MSG_CHANGE_PASSWORD, ChangePassword);
}

}  // namespace velmora::link
