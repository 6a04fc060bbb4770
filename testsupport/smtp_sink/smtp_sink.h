#pragma once
// A real SMTP server for tests: Debian's aiosmtpd, started on an ephemeral loopback port with
// AUTH LOGIN required, storing every accepted message in a temporary folder where the test reads
// it back: envelope, headers, and each body part decoded by Python's mail parser.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/child_process.h"

namespace velmora::testing {

struct StoredPart {
  std::string contentType;  // lower case, e.g. "text/plain"
  std::string charset;
  std::string transferEncoding;
  std::string decoded;
};

struct StoredMail {
  std::string mailFrom;
  std::vector<std::string> recipients;
  std::string authUser;  // the login the session authenticated with
  std::string raw;       // the data as received, dot-unstuffed
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values unfolded
  std::vector<StoredPart> parts;

  std::string Header(const std::string& name) const;  // the first of that name, or ""
};

class NetworkNamespace;

class SmtpSink {
 public:
  // Starts the server accepting `user` and `password`, on the loopback of `ns` when one is given
  // (else this machine's); port() is 0 when it did not come up.
  SmtpSink(const std::string& user, const std::string& password, NetworkNamespace* ns = nullptr);
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  uint16_t port() const { return port_; }
  std::vector<StoredMail> Messages() const;
  std::string Log() const;  // the server's output, for failure messages

 private:
  std::string folder_;
  BackgroundProcess process_;
  uint16_t port_ = 0;
};

}  // namespace velmora::testing
