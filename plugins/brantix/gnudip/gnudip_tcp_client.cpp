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
  const std::string_view address = request.mode == kGnuDipUpdate ? std::string_view(request.address) : "";
  return provider::LineValuesFault({{"user", request.user}, {"domain", request.domain}, {"address", address}}, ":");
}

GnuDipTcpClient::GnuDipTcpClient(std::string server, uint16_t port, provider::LineLimits limits)
    : connection_(std::move(server), port, FailingOverlongLines(limits)) {}

bool GnuDipTcpClient::Run(int& result) {
  result = kGnuDipFailed;
  // A mode without a request code has nothing to send (the server would only wait for it), and
  // values that would break the request line are not sent at all.
  if (!IsGnuDipMode(request_.mode) || !GnuDipLineFault(request_).empty() || !connection_.Connect()) return false;
  std::string line;
  if (!connection_.ReadLine(line)) {
    connection_.Close();
    return false;
  }
  std::string salt = line.substr(0, kGnuDipSaltLength);
  salt.resize(kGnuDipSaltLength, '\0');
  std::string digest;
  if (!GnuDipDigest(request_.password, salt, digest) || !connection_.SendAll(RequestLine(request_, digest))) {
    connection_.Close();
    return false;
  }
  const bool answered = connection_.ReadLine(line);
  connection_.Close();
  if (!answered) return false;
  result = GnuDipResult(request_.mode, std::string_view(line).substr(0, 1));
  return true;
}

}  // namespace velmora::brantix
