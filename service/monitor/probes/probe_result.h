#pragma once
// What a probe found out, and why. A probe tells "the target did not answer as it should" (the
// check failed) from "this machine could not run the probe" (no socket, no route of its own, no
// answer from the name service, the service stopping): only the first says anything about the
// target, so only it counts toward the check's failure and a fail-over. A name that the DNS says
// does not exist (or has no address) is the target's failure: the name service answered. Every
// result but a pass carries its cause as a short text for the log.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::probes {

// The target's failures come before the kinds of a probe that did not run: TargetFailed and
// NotRun rely on the order.
enum class ProbeKind {
  kPassed,        // the target answered as its kind expects
  // The target failed:
  kSilent,        // no answer within the time-out
  kRefused,       // the connection was refused
  kReset,         // the connection was reset or closed before the answer
  kUnreachable,   // the target host did not answer on its network
  kWrongAnswer,   // an answer, but not the expected one: HTTP status, greeting, reply
  kNameNotFound,  // the name service says the target's name does not exist or has no address
  // This machine could not run the probe:
  kCouldNotRun,   // a failure on this machine: no answer from the name service, a failed call
  kStopped,       // the service is stopping: the probe was cut short
};

struct ProbeResult {
  ProbeKind kind = ProbeKind::kPassed;
  std::string cause;  // empty for a pass

  bool Passed() const { return kind == ProbeKind::kPassed; }
  // The target failed: the check fails and the failure counts toward a fail-over.
  bool TargetFailed() const { return !Passed() && kind < ProbeKind::kCouldNotRun; }
  // The probe told nothing about the target.
  bool NotRun() const { return kind >= ProbeKind::kCouldNotRun; }

  static ProbeResult Pass() { return {}; }
  static ProbeResult Make(ProbeKind kind, std::string cause) { return {kind, std::move(cause)}; }
  // "time-out after N s"
  static ProbeResult TimedOut(uint32_t seconds);
  static ProbeResult Stopped();
  static ProbeResult NameNotFound();
  // A name lookup's EAI_* error: the name service's answer that the name does not exist or has
  // no address is NameNotFound; anything else (no answer, a server failure, a time-out, this
  // machine's error) could not run, with `cause`.
  static ProbeResult FromLookupError(int error, std::string cause);
  // A system call on this machine failed: "what: <errno text>".
  static ProbeResult CouldNotRun(std::string_view what, int error);
  // A connection's errno: refused, reset, unreachable and time-out are the target's; any other
  // (no route of our own, no descriptors, no memory, not permitted) is this machine's, named by
  // `what`.
  static ProbeResult FromConnectionError(int error, std::string_view what);
};

// Greeting and reply texts from outside are cut to this many bytes in a cause.
inline constexpr size_t kMaxQuotedAnswer = 64;
// `text` in double quotes, cut to kMaxQuotedAnswer bytes ("..." marks a cut).
std::string QuotedAnswer(std::string_view text);

}  // namespace velmora::probes
