#pragma once
// A loopback HTTP (or HTTPS) server for tests, run in threads of its own: it answers each
// request with a scripted response, records every request line, header and body (as long as
// its Content-Length says) it received, and can
// act as a forward proxy (absolute-form requests answered by the script, CONNECT tunnelled to a
// loopback port). One request per connection, as HTTP/1.0 clients send them.
//
//   HttpTestServer server;
//   server.Enqueue(ScriptedResponse::WithLength(200, "hello"));
//   ... fetch server.Url("/page") ...
//   EXPECT_EQ(server.Requests()[0].target, "/page");

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/http_server/test_certificates.h"

struct ssl_ctx_st;

namespace velmora::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ReceivedRequest {
  std::string requestLine;  // as received, without its line end
  std::string method;
  std::string target;       // "/path?query", "http://host/path" (through a proxy) or "host:port" (CONNECT)
  std::string version;
  HeaderList headers;       // in the order received
  std::string body;         // the Content-Length bytes after the head; empty without that header
  bool tls = false;         // arrived over TLS

  // The first value of a header (name compared without regard to case); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct ScriptedResponse {
  std::string bytes;                   // sent exactly as they stand
  std::chrono::milliseconds delay{0};  // waited before sending
  std::chrono::milliseconds drip{0};   // > 0: the bytes go out one at a time, each this long after the last
  bool silent = false;                 // send nothing; hold the connection until the server stops
  bool closeWithoutNotify = false;     // TLS: drop the connection without a close-notify

  // A status line, the headers, Content-Length and the body.
  static ScriptedResponse WithLength(int status, std::string body, const HeaderList& headers = {});
  // "Transfer-Encoding: chunked" and one chunk per element (empty elements are skipped), then the
  // last chunk.
  static ScriptedResponse Chunked(int status, const std::vector<std::string>& chunks,
                                  const HeaderList& headers = {});
  // No length at all: the body ends when the server closes the connection.
  static ScriptedResponse CloseDelimited(int status, std::string body, const HeaderList& headers = {});
  static ScriptedResponse Redirect(int status, const std::string& location);
  static ScriptedResponse Raw(std::string bytes);
  static ScriptedResponse Silent();
  // A reply that never ends in time: one byte of a long reply every `interval`, until the client
  // gives up or the server stops.
  static ScriptedResponse Dripping(std::chrono::milliseconds interval);
};

class HttpTestServer {
 public:
  struct Options {
    std::optional<ServerIdentity> tls;  // serve HTTPS with this certificate
    bool proxy = false;                 // forward-proxy mode (plain HTTP only)

    static Options Https(ServerIdentity identity) { return {std::move(identity), false}; }
    static Options ForwardProxy() { return {std::nullopt, true}; }
  };
  using Handler = std::function<ScriptedResponse(const ReceivedRequest&)>;

  // Listens on 127.0.0.1 at a port of the system's choice and starts serving at once.
  HttpTestServer();
  explicit HttpTestServer(Options options);
  ~HttpTestServer();  // stops serving, ends held connections and joins every thread
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>": a proxy setting, or the authority of a URL.
  std::string Address() const;
  // "<scheme>://<host>:<port><path>", scheme http or https by the server's mode.
  std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;

  // Answers every request from now on (instead of the queue).
  void SetHandler(Handler handler);
  // Answers the next request not answered by a handler; when the queue is empty: 404.
  void Enqueue(ScriptedResponse response);
  // Proxy mode: a CONNECT to `authority` ("host:port") is tunnelled to 127.0.0.1:`port`. Without
  // a route only "localhost", "127.0.0.1" and "::1" are tunnelled (to the port asked for); any
  // other CONNECT is refused with 403, so no test traffic leaves the machine.
  void RouteConnect(const std::string& authority, uint16_t port);

  std::vector<ReceivedRequest> Requests() const;
  size_t RequestCount() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

 private:
  class Connection;

  void AcceptLoop();
  void Serve(int fd);
  void Answer(Connection& connection, const ReceivedRequest& request);
  void Tunnel(Connection& connection, const ReceivedRequest& request);
  ScriptedResponse Script(const ReceivedRequest& request);
  bool WaitUnlessStopping(std::chrono::milliseconds delay);  // false when the server stops
  void Track(int fd);
  void Untrack(int fd);

  Options options_;
  ssl_ctx_st* tlsContext_ = nullptr;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<uint64_t, std::thread> connectionThreads_;  // by connection number
  std::vector<uint64_t> endedConnections_;             // whose threads have served and not been joined
  uint64_t nextConnection_ = 0;
  std::set<int> openFds_;
  std::vector<ReceivedRequest> requests_;
  std::deque<ScriptedResponse> queue_;
  Handler handler_;
  std::map<std::string, uint16_t> connectRoutes_;
};

// A listening socket that is never accepted from: the kernel completes TCP handshakes, and then
// nothing is ever sent or read. The peer that never answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  uint16_t port() const { return port_; }

 private:
  uint16_t port_ = 0;  // before fd_: set while fd_ is made
  int fd_ = -1;
};

}  // namespace velmora::testing
