/*
 * Turns the outcome of one probe into engine events, log lines, failover requests and console
 * status notices, with each function taking the CheckKind row that supplies the codes and
 * prefixes.
 */
#include "service/monitor/checks/check_worker.h"

#include "protocol/records/item_notices.h"
#include "protocol/wire/message_codes.h"

namespace velmora::checks {

using records::kCheckFailed;
using records::kCheckOk;

void ReportProbeResult(engine::MonitorEngine& engine, pair::PairRole& pair, const CheckKind& kind,
                       const ProbedCheck& check) {
  const engine::NotifyDetail detail{check.target, ""};
  const bool failed = check.newStatus == kCheckFailed;
  // A switch event goes out only when the stored status differs, and it is posted before the
  // per-result event; a stored status that is neither failed nor ok also counts as a switch.
  if (failed && check.storedStatus != kCheckFailed) {
    engine.PostEvent(kind.eventGroup, kind.switchedToFailed, detail);
  } else if (!failed && check.storedStatus != kCheckOk) {
    engine.PostEvent(kind.eventGroup, kind.switchedToOk, detail);
  }
  engine.PostEvent(kind.eventGroup, failed ? kind.failed : kind.ok, detail);
  // Only a failed result is logged and asks the pair for a failover.
  if (!failed) return;

  engine.Context().log.Write(std::string(kind.logPrefix) + check.target + " (" + check.cause + ")");
  pair.RequestFailover(check.failoverKey, check.failoverTrigger, check.target);
}

void ReportProbeNotRun(engine::MonitorEngine& engine, const CheckKind& kind, const std::string& target,
                       const probes::ProbeResult& result, bool turnedError) {
  std::string line = std::string(kind.notRunPrefix) + target + " (" + result.cause + ")";
  if (turnedError) {
    line += "; " + std::to_string(kRunsNotMadeForError) + " runs in a row could not be made: status Error!";
  }
  engine.Context().log.Write(line);
  // A run that turned to Error raises the plain failed event, not switchedToFailed.
  if (turnedError) engine.PostEvent(kind.eventGroup, kind.failed, engine::NotifyDetail{target, ""});
}

void PublishStatus(engine::MonitorEngine& engine, const CheckKind& kind, uint32_t checkId, uint32_t status) {
  engine::ConsoleOutlet* outlet = engine.Outlet();
  // With no outlet or no connected client, the notice is never built.
  if (!outlet || !outlet->HasClients()) return;
  outlet->SendToAll(wire::MSG_KIND_DATA, kind.statusMessage, records::WriteStatusNotice({checkId, status}));
}

}  // namespace velmora::checks
