#pragma once
// GnuDIP over TCP: the server greets with a salt line, the client sends one request line (user,
// digest, domain, request code and, for an update, the address) and the server answers with one
// line whose first character is the return code.

#include <cstdint>
#include <string>

#include "plugins/brantix/gnudip/gnudip_request.h"
#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::brantix {

// Lines of at most 99 bytes; 15 s for a line, 6 s for the request. A longer line (a salt or reply
// line without its line feed in time) fails the exchange at once, whatever the limits given.
inline constexpr provider::LineLimits kGnuDipLineLimits{.maxLine = 99,
                                                        .lineTimeout = std::chrono::seconds(15),
                                                        .sendTimeout = std::chrono::seconds(6),
                                                        .connectTimeout = std::chrono::seconds(10)};

// The salt enters the digest as exactly its first 10 bytes, a shorter one padded with zero bytes.
inline constexpr size_t kGnuDipSaltLength = 10;

// The user, the domain and (for an update) the address go into the request line as they are,
// between ":" separators: empty when they can, otherwise why the request is refused (a value
// holding a carriage return, a line feed, a zero byte or ":").
std::string GnuDipLineFault(const GnuDipRequest& request);

class GnuDipTcpClient {
 public:
  GnuDipTcpClient(std::string server, uint16_t port, provider::LineLimits limits = kGnuDipLineLimits);

  void SetRequest(GnuDipRequest request) { request_ = std::move(request); }

  // The exchange: true with kGnuDipAccepted or kGnuDipRefused when the server answered; false
  // with kGnuDipFailed when it failed (no connection, no salt or reply line in time, a mode that
  // has no request, a request with a GnuDipLineFault: then without a connection).
  bool Run(int& result);
  // Why the last Run failed, for the log.
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail(std::string why);

  provider::TcpLineClient connection_;
  GnuDipRequest request_;
  std::string failure_;
};

}  // namespace velmora::brantix
