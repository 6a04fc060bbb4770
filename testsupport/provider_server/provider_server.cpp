/*
 * Runs the loopback provider: a forward proxy that answers plain http requests itself and tunnels
 * CONNECTs for the named hosts to a TLS server. Both servers share one handler, Next, which hands
 * out queued replies in order under the mutex until a handler is set, then passes every request to
 * that handler. Requests() merges the two servers' records back into one list with full URLs.
 */
#include "testsupport/provider_server/provider_server.h"

#include <thread>

#include "platform/http/http_client.h"

namespace velmora::testing {

namespace {

HttpTestServer::Options SecureOptions(const TestCertificateAuthority& ca, const std::vector<std::string>& hosts) {
  // With no https hosts a certificate for "localhost" is still issued, since the TLS server is
  // built in any case.
  return HttpTestServer::Options::Https(ca.Issue(hosts.empty() ? std::vector<std::string>{"localhost"} : hosts));
}

}  // namespace

std::string SystemUserAgent() {
  std::string line = http::UserAgentLine();
  // The line is "User-Agent: value\r\n": erasing through the colon and the space after it, then
  // from the CRLF on, leaves only the value.
  line.erase(0, line.find(':') + 2);
  line.erase(line.find("\r\n"));
  return line;
}

ProviderServer::ProviderServer(const std::vector<std::string>& httpsHosts) : secure_(SecureOptions(ca_, httpsHosts)) {
  // Each https host's port 443, asked for through the proxy, leads to the TLS server's own
  // loopback port.
  for (const std::string& host : httpsHosts) proxy_.RouteConnect(host + ":443", secure_.port());
  // One lambda serves both servers, so the reply queue is shared and replies go out in arrival
  // order over either path.
  const auto answer = [this](const ReceivedRequest& request) { return Next(request); };
  secure_.SetHandler(answer);
  proxy_.SetHandler(answer);
}

std::string ProviderServer::ProxySetting() const { return proxy_.Address(); }

void ProviderServer::Reply(ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(response));
}

void ProviderServer::SetHandler(HttpTestServer::Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

ScriptedResponse ProviderServer::Next(const ReceivedRequest& request) {
  HttpTestServer::Handler handler;
  {
    std::lock_guard lock(mutex_);
    // A set handler takes precedence over any replies still queued.
    if (!handler_ && !replies_.empty()) {
      ScriptedResponse next = std::move(replies_.front());
      replies_.pop_front();
      return next;
    }
    // The handler is copied and then called after the lock is released, so it runs without holding
    // the mutex.
    handler = handler_;
  }
  return handler ? handler(request) : ScriptedResponse::WithLength(404, "not found");
}

std::vector<ProviderRequest> ProviderServer::Requests() const {
  // Tunnelled requests are recorded by the TLS server, plain ones by the proxy; a tunnelled
  // request's CONNECT reaches the proxy first, so the order of the two lists follows the order
  // in which each path was used, and every test drives one request at a time.
  std::vector<ProviderRequest> out;
  std::vector<ReceivedRequest> secure = secure_.Requests();
  size_t nextSecure = 0;
  for (const ReceivedRequest& seen : proxy_.Requests()) {
    if (seen.method == "CONNECT") {
      // A CONNECT with no inner request recorded yet adds nothing to the list.
      if (nextSecure < secure.size()) {
        const ReceivedRequest& inner = secure[nextSecure++];
        out.push_back({inner, "https://" + inner.Header("Host") + inner.target});
      }
    } else {
      // Plain requests reach the proxy in absolute form, so their target is already the full URL.
      out.push_back({seen, seen.target});
    }
  }
  return out;
}

bool ProviderServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms, rebuilding the merged list each time; CONNECT lines do not count.
  while (Requests().size() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace velmora::testing
