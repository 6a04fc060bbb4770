#pragma once
// The HTTP/1.0 client under every web request of the system: a request (GET and HEAD, or any
// other method with header fields and a body of the caller's) to an absolute http or https URL,
// directly or through a proxy (plain requests in absolute form, https through a CONNECT tunnel;
// loopback destinations always directly), redirects followed, bodies framed by chunked coding,
// Content-Length or the end of the connection. TLS is chosen by the URL's scheme and always
// verified (see TlsSocket). Every step has a deadline, and so has the whole exchange; every wait
// also ends when the service stops. Interim (1xx) replies before the final one are skipped. One
// connection per request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/response_parser.h"

namespace velmora::http {

// The system's User-Agent line, sent with every request.
std::string UserAgentLine();

struct ProxyServer {
  std::string host;
  uint16_t port = 0;
};

struct Request {
  std::string method = "GET";  // a method token; CONNECT is the client's own, for proxy tunnels
  std::string url;             // absolute, http:// or https://
  // One header line sent with the request, such as "Authorization: Basic ...\r\n" (the line end
  // is optional); empty for none. It is not sent on after a redirect to another host or from
  // https to http, nor to a proxy.
  std::string extraHeader;
  // Further header fields, sent in this order. Host, Content-Length, Transfer-Encoding and
  // Connection are the client's own and may not be among them; a User-Agent here replaces the
  // system's. Authorization, Proxy-Authorization and Cookie follow the rule of extraHeader.
  HeaderFields headers;
  // Sent with its Content-Length. A redirect with 303, or with 301 or 302 after a method other
  // than GET and HEAD, goes on as GET without it; 307 and 308 send it again.
  std::optional<std::string> body;
  // Used for every destination but this machine's loopback (Url::IsLoopback).
  std::optional<ProxyServer> proxy;
  // Resolving, connecting (to each address), the TLS handshake, each send and each receive.
  std::chrono::milliseconds stepTimeout{10000};
  // The whole exchange, redirects included.
  std::chrono::milliseconds exchangeTimeout{60000};
  int maxRedirects = 5;
  size_t maxBodyBytes = 1024 * 1024;
};

// Why an exchange did not complete, for callers that act on the cause.
enum class Failure {
  kNone,
  kRequest,     // the request cannot be made as given: URL, method, header line, proxy setting
  kResolve,     // the server's name was not resolved (code: the EAI_* code)
  kConnect,     // the server did not take the connection (code: errno)
  kTimeout,     // a step or the whole exchange ran out of time
  kConnection,  // the connection failed once made (code: errno; 0 when the server closed it)
  kTls,         // the TLS handshake failed or the server's certificate was refused
  kReply,       // the reply is no valid HTTP or breaks a limit (size, header, redirects)
  kProxy,       // the proxy was not reached or refused the tunnel
  kStopped,     // the process is stopping: the exchange was cut short
};

struct Response {
  bool completed = false;  // a whole reply arrived: status line, header fields and body
  int status = -1;         // -1 without a status line
  std::string reason;      // the status line's reason phrase
  HeaderFields headers;
  std::string body;        // empty for HEAD and for replies without a body
  std::string url;         // the URL that gave this reply (the last one after redirects)
  std::string error;       // why the exchange did not complete; empty when it did
  Failure failure = Failure::kNone;
  int failureCode = 0;     // the errno or EAI_* code behind the failure, where there is one
};

// What callers hold, so that tests can put a fake in its place.
class Client {
 public:
  virtual ~Client() = default;
  virtual Response Fetch(const Request& request) = 0;
};

class NetworkClient final : public Client {
 public:
  Response Fetch(const Request& request) override;
};

// The network client's exchange.
Response Fetch(const Request& request);

}  // namespace velmora::http
