/*
 * Builds the fixed cause texts and maps system error numbers onto ProbeKind. Only the listed
 * lookup and connection codes count as the target's failure; every other code becomes
 * kCouldNotRun.
 */
#include "service/monitor/probes/probe_result.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace velmora::probes {

ProbeResult ProbeResult::TimedOut(uint32_t seconds) {
  return Make(ProbeKind::kSilent, "time-out after " + std::to_string(seconds) + " s");
}

ProbeResult ProbeResult::Stopped() { return Make(ProbeKind::kStopped, "the service is stopping"); }

ProbeResult ProbeResult::NameNotFound() { return Make(ProbeKind::kNameNotFound, "name not found"); }

ProbeResult ProbeResult::FromLookupError(int error, std::string cause) {
  switch (error) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return NameNotFound();
    default: return Make(ProbeKind::kCouldNotRun, std::move(cause));
  }
}

ProbeResult ProbeResult::CouldNotRun(std::string_view what, int error) {
  // The cause has the form "what: <strerror text>".
  return Make(ProbeKind::kCouldNotRun, std::string(what) + ": " + std::strerror(error));
}

ProbeResult ProbeResult::FromConnectionError(int error, std::string_view what) {
  switch (error) {
    case ECONNREFUSED: return Make(ProbeKind::kRefused, "connection refused");
    case ECONNRESET:
    case EPIPE: return Make(ProbeKind::kReset, "connection reset");
    case EHOSTUNREACH:
    case EHOSTDOWN: return Make(ProbeKind::kUnreachable, "host unreachable");
    // A kernel connect time-out counts as the target being silent.
    case ETIMEDOUT: return Make(ProbeKind::kSilent, "connection timed out");
    default: return CouldNotRun(what, error);
  }
}

std::string QuotedAnswer(std::string_view text) {
  // A 70-byte text becomes its first 64 bytes plus "...", inside quotes.
  if (text.size() <= kMaxQuotedAnswer) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, kMaxQuotedAnswer)) + "...\"";
}

}  // namespace velmora::probes
