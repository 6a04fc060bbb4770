#pragma once
// A loopback stand-in for a dynamic-DNS provider (or a what-is-my-IP page), reached the way
// workers reach any host in tests: through the proxy that their proxy setting names. Plain http
// requests arrive at the proxy in absolute form and are answered there; https requests are
// tunnelled by CONNECT to a TLS server that presents a certificate for the provider's real host
// names, issued by a test CA that this process trusts while the object lives (and that a child
// process trusts through TrustEnvironment()). Either way the request is recorded with the full
// URL it asked for, and the next scripted reply answers it.
//
//   ProviderServer provider({"members.example.org"});
//   provider.Reply(ScriptedResponse::WithLength(200, "good 203.0.113.7"));
//   worker->SetProxy(provider.ProxySetting());
//   ... update ...
//   EXPECT_EQ(provider.Requests()[0].url, "https://members.example.org/nic/update?...");

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/http_server/http_test_server.h"
#include "testsupport/http_server/test_certificates.h"

namespace velmora::testing {

// A request as the provider saw it, with the full URL it asked for.
struct ProviderRequest : ReceivedRequest {
  std::string url;  // "http://host/path?query" or "https://host/path?query" (from the Host header)
};

// The value of the User-Agent header that every request of the system carries.
std::string SystemUserAgent();

class ProviderServer {
 public:
  // `httpsHosts`: the host names served over https (each reached on port 443 through CONNECT).
  explicit ProviderServer(const std::vector<std::string>& httpsHosts = {});
  ProviderServer(const ProviderServer&) = delete;
  ProviderServer& operator=(const ProviderServer&) = delete;

  // "127.0.0.1:<port>": the proxy setting that leads a worker here.
  std::string ProxySetting() const;
  // "SSL_CERT_FILE=..." and "SSL_CERT_DIR=...": what a child process needs to trust the server.
  std::vector<std::string> TrustEnvironment() const { return ca_.TrustEnvironment(); }

  // Answers the next request, over either path; without a queued reply a request gets 404.
  void Reply(ScriptedResponse response);
  // Answers every request from now on (instead of the queue).
  void SetHandler(HttpTestServer::Handler handler);

  // The requests received (CONNECT lines left out), in order.
  std::vector<ProviderRequest> Requests() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

 private:
  ScriptedResponse Next(const ReceivedRequest& request);

  TestCertificateAuthority ca_;
  ScopedCaTrust trust_{ca_};
  mutable std::mutex mutex_;
  std::deque<ScriptedResponse> replies_;
  HttpTestServer::Handler handler_;
  HttpTestServer secure_;
  HttpTestServer proxy_{HttpTestServer::Options::ForwardProxy()};
};

}  // namespace velmora::testing
