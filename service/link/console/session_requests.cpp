// Logging in and changing the console password.
#include "service/link/console/console_requests.h"
#include "service/link/wire/message_codes.h"
#include "service/link/wire/message_data.h"

namespace velmora::link {

namespace {

// The password's bytes (no data: the empty password). A refused login ends the session once the
// refusal has been sent, so every guess costs a new connection.
void Login(ConsoleRequest& r) {
  if (r.engine.Context().settings.CheckConsolePassword(DataText(r.message))) {
    r.connection.SetLoggedIn(true);
    r.Reply(MSG_KIND_ANSWER, MSG_LOGIN_OK);
  } else {
    r.connection.SetLoggedIn(false);
    r.Reply(MSG_KIND_ANSWER, MSG_LOGIN_FAILED);
    r.connection.CloseAfterReplies();
  }
}

// The old password, a tab and the new one (which may hold further tabs).
void ChangePassword(ConsoleRequest& r) {
  auto& settings = r.engine.Context().settings;
  const std::string text = DataText(r.message);
  const size_t tab = text.find('\t');
  if (tab == std::string::npos || !settings.CheckConsolePassword(text.substr(0, tab))) {
    r.Reply(MSG_KIND_ANSWER, MSG_LOGIN_FAILED);
    return;
  }
  settings.SetConsolePassword(text.substr(tab + 1));
  r.Reply(MSG_KIND_DATA, MSG_PASSWORD_CHANGED);
}

}  // namespace

void RegisterSessionRequests(ConsoleDispatcher& dispatcher) {
  dispatcher.Register(MSG_LOGIN, Login);
  dispatcher.Register(MSG_CHANGE_PASSWORD, ChangePassword);
}

}  // namespace velmora::link
