/*
 * Implements the 3domain update dialogue and its challenge answer. RunDomainExchange hands
 * Dialogue to RunLineExchange, which connects and closes the client. Dialogue sends AGENT and
 * LOGIN, builds RESPONSE from the LOGIN reply with ChallengeText and DomainResponse, then sends
 * A_UPDATE and EXIT. Each step ends the dialogue at its first outcome other than Succeeded, and
 * that step's reply stays in lastReply.
 */
#include "plugins/solvane/line/domain_exchange.h"

#include "platform/crypto/md5.h"

namespace velmora::solvane {

namespace {

constexpr std::string_view kChallengeWord = "CHALLENGE ";

// Returns -1 for any character that is not a hexadecimal digit, which makes DomainResponse reject
// the challenge.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reply with every "CHALLENGE " taken out.
std::string ChallengeText(std::string reply) {
  // Removes every occurrence, not only the first. For example, "CHALLENGE 0a1B" becomes "0a1B".
  for (size_t at; (at = reply.find(kChallengeWord)) != std::string::npos;) reply.erase(at, kChallengeWord.size());
  return reply;
}

LineOutcome Dialogue(LineDialogue& dialogue, const LineSession& session) {
  if (!dialogue.Greeting()) return LineOutcome::Failed;
  LineOutcome outcome = dialogue.Step("AGENT Velmora/3.1.1", "OK");
  if (outcome != LineOutcome::Succeeded) return outcome;
  // The LOGIN reply must contain "CHALLENGE " for the step to succeed; otherwise the result is
  // Refused.
  outcome = dialogue.Step("LOGIN " + session.user + " digest-md5", kChallengeWord);
  if (outcome != LineOutcome::Succeeded) return outcome;
  const std::optional<std::string> response = DomainResponse(session.password, ChallengeText(dialogue.LastReply()));
  // An odd-length or non-hexadecimal challenge ends the dialogue as Refused without sending
  // RESPONSE, and lastReply stays the challenge line.
  if (!response) return LineOutcome::Refused;
  outcome = dialogue.Step("RESPONSE " + *response, "OK");
  if (outcome != LineOutcome::Succeeded) return outcome;
  outcome = dialogue.Step("A_UPDATE online " + session.host + " " + session.address, "OK");
  if (outcome != LineOutcome::Succeeded) return outcome;
  // The outcome is already settled by A_UPDATE; EXIT's reply does not count.
  dialogue.Goodbye("EXIT");
  return LineOutcome::Succeeded;
}

}  // namespace

std::optional<std::string> DomainResponse(std::string_view password, std::string_view challenge) {
  // An odd length cannot form whole bytes. An empty challenge is accepted and yields the MD5 of
  // the 16 digest bytes alone.
  if (challenge.size() % 2 != 0) return std::nullopt;
  const std::optional<crypto::Md5Bytes> first = crypto::Md5Digest(password);
  if (!first) return std::nullopt;
  // Uses the 16 raw digest bytes, not their hexadecimal text.
  std::string input(first->begin(), first->end());
  for (size_t i = 0; i < challenge.size(); i += 2) {
    const int high = HexValue(challenge[i]);
    const int low = HexValue(challenge[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, the pair "aF" gives 10*16+15 = 175.
    input.push_back(static_cast<char>(high * 16 + low));
  }
  std::string response;
  if (!crypto::Md5Hex(input, response)) return std::nullopt;
  return response;
}

LineOutcome RunDomainExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply) {
  return RunLineExchange(client, session, lastReply,
                         [&](LineDialogue& dialogue) { return Dialogue(dialogue, session); });
}

}  // namespace velmora::solvane
