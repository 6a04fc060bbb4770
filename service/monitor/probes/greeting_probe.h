#pragma once
// Connects to a server and tests the start of its greeting line: "220" for FTP and SMTP, "+OK"
// for POP3, "* OK" for IMAP. The line is read until CR LF however the server splits its writes,
// at most 128 bytes. The time-out bounds the whole probe: name lookup, connect and line; a stop
// of the service ends it at once.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/records/list_type.h"
#include "service/monitor/probes/probe_result.h"

namespace velmora::probes {

inline constexpr size_t kGreetingLineLimit = 128;

class GreetingProbe {
 public:
  explicit GreetingProbe(std::string_view expectedStart) : expectedStart_(expectedStart) {}

  // The probe of a greeting check list (3 to 6); FTP's for any other list.
  static GreetingProbe ForList(records::ListType list);

  // True when the line is at least as long as the expected start and begins with it.
  bool Passes(std::string_view line) const;

  // Passed when the server's first line arrived within `timeoutSeconds` and passes; otherwise
  // why not.
  ProbeResult Probe(const std::string& host, uint16_t port, uint32_t timeoutSeconds) const;

 private:
  std::string_view expectedStart_;
};

}  // namespace velmora::probes
