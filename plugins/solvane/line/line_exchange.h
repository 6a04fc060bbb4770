#pragma once
// What the line-protocol exchanges (3domain, ODS) share: the account's session, the outcome, and
// one step of a dialogue (a command line sent, the reply line read and checked for its word).

#include <functional>
#include <string>
#include <string_view>

#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::solvane {

struct LineSession {
  std::string user;
  std::string password;
  std::string host;
  std::string address;
};

enum class LineOutcome {
  Succeeded,  // the update command was accepted
  Refused,    // a reply lacked the word its step requires
  Failed,     // no connection, a send or read that failed or timed out
};

// The account's values go into command lines as they are; one holding a line break (or a zero
// byte) would end its command early and send another, so the exchange refuses such a session.
// Empty for a session that can be sent; otherwise why it is refused (which value, what it holds).
std::string LineSessionFault(const LineSession& session);

// One dialogue over a connected client. Each reply line, without a trailing carriage return,
// replaces `lastReply`.
class LineDialogue {
 public:
  LineDialogue(provider::TcpLineClient& client, std::string& lastReply) : client_(client), lastReply_(lastReply) {}

  // Reads a line that is not examined (a greeting), however long; false when none came.
  bool Greeting();
  // Sends `command` and a line feed and reads the reply (lines beyond the client's maximum length
  // are passed over, never taken as the reply): Succeeded when it holds `word` (or one of the
  // words, for a second word that is not empty), Refused when it does not, Failed when no reply
  // came.
  LineOutcome Step(std::string_view command, std::string_view word, std::string_view otherWord = {});
  // Sends `command` and a line feed and reads one more line, however long; neither result counts.
  void Goodbye(std::string_view command);
  // The last reply line read, without a trailing carriage return.
  const std::string& LastReply() const { return lastReply_; }

 private:
  bool ReadReply();

  provider::TcpLineClient& client_;
  std::string& lastReply_;
};

// Connects the client, runs `dialogue` on it and closes it. A session with a fault fails without
// a connection. `lastReply` ends as the last reply line read (the update's reply after a
// success), empty when none was read.
LineOutcome RunLineExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply,
                            const std::function<LineOutcome(LineDialogue&)>& dialogue);

}  // namespace velmora::solvane
