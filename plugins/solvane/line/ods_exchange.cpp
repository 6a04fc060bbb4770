/*
 * Runs the ODS update dialogue through RunLineExchange. Dialogue logs in with the user and
 * password on one line, deletes the host's records, adds its A record and says QUIT. It stops at
 * the first step whose reply lacks the required code.
 */
#include "plugins/solvane/line/ods_exchange.h"

namespace velmora::solvane {

namespace {

LineOutcome Dialogue(LineDialogue& dialogue, const LineSession& session) {
  if (!dialogue.Greeting()) return LineOutcome::Failed;
  // The password goes out as it is, spaces included, as the last word of the line.
  LineOutcome outcome = dialogue.Step("LOGIN " + session.user + " " + session.password, "225");
  if (outcome != LineOutcome::Succeeded) return outcome;
  // 300 is accepted as well as 901, so a host that has no records to delete still proceeds to
  // ADDRR.
  outcome = dialogue.Step("DELRR " + session.host, "901", "300");
  if (outcome != LineOutcome::Succeeded) return outcome;
  outcome = dialogue.Step("ADDRR " + session.host + " A " + session.address, "795");
  if (outcome != LineOutcome::Succeeded) return outcome;
  dialogue.Goodbye("QUIT");
  return LineOutcome::Succeeded;
}

}  // namespace

LineOutcome RunOdsExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply) {
  return RunLineExchange(client, session, lastReply,
                         [&](LineDialogue& dialogue) { return Dialogue(dialogue, session); });
}

}  // namespace velmora::solvane
