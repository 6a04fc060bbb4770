/*
 * Provides the step machinery shared by the line-protocol dialogues. LineDialogue works on an
 * already connected client and writes each reply into the caller's string by reference. Because of
 * this, the caller still sees the last reply when a dialogue stops early. RunLineExchange checks
 * the session, connects, runs the dialogue and closes.
 */
#include "plugins/solvane/line/line_exchange.h"

#include "plugins/update/provider/line_values.h"

namespace velmora::solvane {

std::string LineSessionFault(const LineSession& session) {
  // Labels each value so that the fault text can say which one is refused.
  return provider::LineValuesFault({{"user", session.user},
                                    {"password", session.password},
                                    {"host", session.host},
                                    {"address", session.address}});
}

bool LineDialogue::ReadReply() {
  std::string line;
  if (!client_.ReadLine(line)) return false;
  // Removes only one trailing carriage return; "OK\r" becomes "OK".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Updated only after a successful read, so a failed read leaves the previous reply in place.
  lastReply_ = std::move(line);
  return true;
}

bool LineDialogue::Greeting() { return client_.PassLine(); }

LineOutcome LineDialogue::Step(std::string_view command, std::string_view word, std::string_view otherWord) {
  std::string line(command);
  line += '\n';
  if (!client_.SendAll(line) || !ReadReply()) return LineOutcome::Failed;
  // Matches the word anywhere in the reply, so "x901x" satisfies "901". An empty word always
  // matches.
  const bool found = lastReply_.find(word) != std::string::npos ||
                     (!otherWord.empty() && lastReply_.find(otherWord) != std::string::npos);
  return found ? LineOutcome::Succeeded : LineOutcome::Refused;
}

void LineDialogue::Goodbye(std::string_view command) {
  std::string line(command);
  line += '\n';
  if (client_.SendAll(line)) client_.PassLine();
}

LineOutcome RunLineExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply,
                            const std::function<LineOutcome(LineDialogue&)>& dialogue) {
  // Cleared before the session check, so a refused session leaves it empty.
  lastReply.clear();
  if (!LineSessionFault(session).empty() || !client.Connect()) return LineOutcome::Failed;
  LineDialogue steps(client, lastReply);
  const LineOutcome outcome = dialogue(steps);
  client.Close();
  return outcome;
}

}  // namespace velmora::solvane
