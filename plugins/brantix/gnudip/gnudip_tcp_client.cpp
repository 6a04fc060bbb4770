/*
 * Runs one GnuDIP exchange over a line connection. Before connecting, Run turns away a bad mode or
 * a request whose values would break the line. It then reads the salt line, sends the request line
 * and reads the reply line. Fail closes the connection as it records why, so a failed run leaves
 * it closed. The constructor makes overlong lines fail whatever limits it is given.
 */
#include "plugins/brantix/gnudip/gnudip_tcp_client.h"

#include "plugins/update/provider/line_values.h"

namespace velmora::brantix {

namespace {

// "user:digest:domain:0:address", ":1" or ":2", and a line feed.
std::string RequestLine(const GnuDipRequest& request, const std::string& digest) {
  std::string line = request.user + ":" + digest + ":" + request.domain;
  switch (request.mode) {
    case kGnuDipUpdate:
      line += ":0:" + request.address;
      break;
    case kGnuDipOffline:
      line += ":1";
      break;
    // Only kGnuDipServerAddress reaches this branch, since Run turns away every higher mode first.
    default:
      line += ":2";
      break;
  }
  return line + "\n";
}

provider::LineLimits FailingOverlongLines(provider::LineLimits limits) {
  limits.overlongLineFails = true;
  return limits;
}

}  // namespace

std::string GnuDipLineFault(const GnuDipRequest& request) {
  // Outside an update the address is never sent, so it is checked as empty and cannot refuse the
  // request.
  const std::string_view address = request.mode == kGnuDipUpdate ? std::string_view(request.address) : "";
  return provider::LineValuesFault({{"user", request.user}, {"domain", request.domain}, {"address", address}}, ":");
}

GnuDipTcpClient::GnuDipTcpClient(std::string server, uint16_t port, provider::LineLimits limits)
    : connection_(std::move(server), port, FailingOverlongLines(limits)) {}

bool GnuDipTcpClient::Fail(std::string why) {
  failure_ = std::move(why);
  connection_.Close();
  return false;
}

bool GnuDipTcpClient::Run(int& result) {
  result = kGnuDipFailed;
  failure_.clear();
  // A mode without a request code has nothing to send (the server would only wait for it), and
  // values that would break the request line are not sent at all.
  if (!IsGnuDipMode(request_.mode)) return Fail("no request for mode " + std::to_string(request_.mode));
  if (std::string fault = GnuDipLineFault(request_); !fault.empty()) return Fail(std::move(fault));
  if (!connection_.Connect()) return Fail("no connection to the server");
  std::string line;
  if (!connection_.ReadLine(line)) return Fail("no salt line from the server");
  // The salt is exactly ten bytes. "0123456789ABCDEF" keeps "0123456789", and "abc" becomes "abc"
  // followed by seven zero bytes.
  std::string salt = line.substr(0, kGnuDipSaltLength);
  salt.resize(kGnuDipSaltLength, '\0');
  std::string digest;
  if (!GnuDipDigest(request_.password, salt, digest)) return Fail("the password's digest could not be made");
  if (!connection_.SendAll(RequestLine(request_, digest))) return Fail("the request could not be sent");
  const bool answered = connection_.ReadLine(line);
  // The connection is closed whether or not a reply came, before the reply is judged.
  connection_.Close();
  if (!answered) return Fail("no reply line from the server");
  result = GnuDipResult(request_.mode, std::string_view(line).substr(0, 1));
  return true;
}

}  // namespace velmora::brantix
