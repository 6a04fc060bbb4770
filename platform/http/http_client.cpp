#include "platform/http/http_client.h"

#include <algorithm>
#include <cerrno>

#include "platform/product/product_info.h"
#include "platform/text/ascii_case.h"

#include "platform/http/url.h"
#include "platform/tls/tls_socket.h"

namespace velmora::http {

std::string UserAgentLine() {
  return "User-Agent: Velmora/" + std::string(product::kVersionText) + " " + std::string(product::kSupportAddress) +
         "\r\n";
}

namespace {

using Clock = std::chrono::steady_clock;
using tls::TlsSocket;
using tls::Transport;

constexpr size_t kBlockSize = 4096;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The extra header as one line without its line end; nullopt when it is not a single header line.
std::optional<std::string> HeaderLine(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  if (text.empty()) return std::string();
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos ||
      text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos ||
      text.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(text);
}

// A token of RFC 9110: a method or a header field name.
bool IsToken(std::string_view text) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return text::EqualsNoCase(name, n); });
}

// Why the caller's header fields cannot be sent; empty when they can.
std::string HeaderFieldsProblem(const HeaderFields& headers) {
  for (const auto& [name, value] : headers) {
    if (!IsToken(name)) return "the header field name '" + name + "' is not a token";
    if (IsOneOf(name, {"Host", "Content-Length", "Transfer-Encoding", "Connection"}))
      return "the header field " + name + " is the client's own";
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return "the value of the header field " + name + " holds a line end";
  }
  return {};
}

// What goes out on one hop of a request: it changes along redirects.
struct Outgoing {
  std::string method;
  std::string extraHeader;
  HeaderFields headers;
  std::optional<std::string> body;
};

// One request and its reply over a connection of its own.
class Exchange {
 public:
  Exchange(const Request& request, Clock::time_point deadline) : request_(request), deadline_(deadline) {}

  Response Run(const Url& url, const Outgoing& out) {
    response_ = Response{};
    response_.url = url.ToString();
    // This machine's loopback is never reached through the proxy: the proxy's loopback is its
    // own. Decided per hop, as a redirect may lead to or away from loopback.
    const bool viaProxy = request_.proxy.has_value() && !url.IsLoopback();
    if (!NextStep()) return Finish();
    if (!viaProxy) {
      if (!socket_.Connect(url.host, url.port, url.IsHttps() ? Transport::kTls : Transport::kPlain)) {
        return SocketFailure();
      }
    } else {
      if (!socket_.Connect(request_.proxy->host, request_.proxy->port, Transport::kPlain)) {
        return SocketFailure("proxy: ", true);
      }
      if (url.IsHttps() && !OpenTunnel(url)) return Finish();
    }

    std::string head = out.method + " " + (viaProxy && !url.IsHttps() ? url.ToString() : url.target) +
                       " HTTP/1.0\r\nHost: " + url.Authority() + "\r\n";
    if (FindHeader(out.headers, "User-Agent").empty()) head += UserAgentLine();
    if (!out.extraHeader.empty()) head += out.extraHeader + "\r\n";
    for (const auto& [name, value] : out.headers) head += name + ": " + value + "\r\n";
    if (out.body) head += "Content-Length: " + std::to_string(out.body->size()) + "\r\n";
    head += "\r\n";
    if (!NextStep()) return Finish();
    const std::string_view parts[] = {head, out.body ? std::string_view(*out.body) : std::string_view()};
    size_t sent = 0;
    if (!socket_.Write(parts, sent)) return SocketFailure();

    ResponseParser parser(out.method != "HEAD", request_.maxBodyBytes);
    if (!ReadReply(parser, nullptr)) return Finish();
    response_.completed = true;
    response_.reason = parser.reason();
    response_.body = parser.TakeBody();
    return Finish();
  }

 private:
  // Sets the socket's time-out for the next step: the step time-out, cut to what is left of
  // the exchange.
  bool NextStep() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) {
      Fail(Failure::kTimeout, ETIMEDOUT, ExchangeTimeoutText());
      return false;
    }
    socket_.SetTimeout(std::min(request_.stepTimeout, left));
    return true;
  }

  std::string ExchangeTimeoutText() const {
    return "the exchange did not finish within " + std::to_string(request_.exchangeTimeout.count()) + " ms";
  }

  // The socket's reason for a failure; a time-out cut short by the exchange's deadline says so.
  std::string SocketErrorText() const {
    const tls::SocketError& error = socket_.LastError();
    if (error.kind == tls::ErrorKind::kTimeout && Clock::now() >= deadline_) return ExchangeTimeoutText();
    return error.text;
  }

  void Fail(Failure failure, int code, std::string text) {
    response_.failure = failure;
    response_.failureCode = code;
    response_.error = std::move(text);
  }

  // Takes the socket's failure; one on the way to the proxy (`atProxy`) is the proxy's unless
  // the process is stopping.
  void TakeSocketFailure(const std::string& prefix = {}, bool atProxy = false) {
    const tls::SocketError& error = socket_.LastError();
    Failure failure = Failure::kConnection;
    switch (error.kind) {
      case tls::ErrorKind::kResolve: failure = Failure::kResolve; break;
      case tls::ErrorKind::kConnect: failure = Failure::kConnect; break;
      case tls::ErrorKind::kTimeout: failure = Failure::kTimeout; break;
      case tls::ErrorKind::kTls:
      case tls::ErrorKind::kCertificate: failure = Failure::kTls; break;
      case tls::ErrorKind::kStopped: failure = Failure::kStopped; break;
      default: break;
    }
    if (atProxy && failure != Failure::kStopped) failure = Failure::kProxy;
    Fail(failure, error.code, prefix + SocketErrorText());
  }

  Response SocketFailure(const std::string& prefix = {}, bool atProxy = false) {
    TakeSocketFailure(prefix, atProxy);
    return Finish();
  }

  Response Finish() {
    socket_.Close();
    return std::move(response_);
  }

  // Reads until the parser has the whole reply. `rest` (when given) receives how many bytes of
  // the last block came after the reply.
  bool ReadReply(ResponseParser& parser, size_t* rest) {
    char block[kBlockSize];
    for (;;) {
      if (!NextStep()) return false;
      size_t length = sizeof block;
      if (!socket_.Read(block, length)) {
        response_.status = parser.status();
        TakeSocketFailure();
        return false;
      }
      size_t consumed = 0;
      const auto state = length == 0 ? parser.FeedEnd() : parser.Feed({block, length}, &consumed);
      response_.status = parser.status();
      if (state == ResponseParser::State::kError) {
        Fail(Failure::kReply, 0, parser.error());
        return false;
      }
      if (state == ResponseParser::State::kDone) {
        response_.headers = parser.headers();
        if (rest) *rest = length - consumed;
        return true;
      }
    }
  }

  // Asks the proxy for a tunnel to the URL's host and runs TLS through it. The extra header
  // stays inside the tunnel: the proxy never sees it.
  bool OpenTunnel(const Url& url) {
    const std::string connect = "CONNECT " + url.HostAndPort() + " HTTP/1.0\r\nHost: " + url.HostAndPort() +
                                "\r\n" + UserAgentLine() + "\r\n";
    if (!NextStep()) return false;
    if (!socket_.Write(connect)) {
      TakeSocketFailure("proxy: ", true);
      return false;
    }
    ResponseParser parser(false, 0);
    size_t rest = 0;
    if (!ReadReply(parser, &rest)) {
      if (response_.failure != Failure::kStopped) response_.failure = Failure::kProxy;
      response_.error = "proxy: " + response_.error;
      return false;
    }
    if (parser.status() / 100 != 2) {
      Fail(Failure::kProxy, 0,
           "the proxy refused the tunnel to " + url.HostAndPort() + " with status " + std::to_string(parser.status()));
      return false;
    }
    if (rest != 0) {
      Fail(Failure::kProxy, 0, "the proxy sent data before the TLS handshake");
      return false;
    }
    response_.status = -1;
    response_.headers.clear();
    if (!NextStep()) return false;
    if (!socket_.StartTls(url.host)) {
      TakeSocketFailure();
      return false;
    }
    return true;
  }

  const Request& request_;
  const Clock::time_point deadline_;
  TlsSocket socket_;
  Response response_;
};

}  // namespace

Response Fetch(const Request& request) {
  Response response;
  response.url = request.url;
  std::string error;
  std::optional<Url> url = ParseUrl(request.url, error);
  // A request that cannot be made fails before any connection.
  const auto refuse = [&response](std::string text) {
    response.failure = Failure::kRequest;
    response.error = std::move(text);
    return response;
  };
  if (!url) return refuse("cannot request the URL: " + error);
  if (!IsToken(request.method) || request.method == "CONNECT") {
    return refuse("the method '" + request.method + "' cannot be requested");
  }
  if (const std::string problem = HeaderFieldsProblem(request.headers); !problem.empty()) {
    return refuse(problem);
  }
  const std::optional<std::string> extraHeader = HeaderLine(request.extraHeader);
  if (!extraHeader) return refuse("the extra header is not a single header line");
  if (request.proxy && (request.proxy->host.empty() || request.proxy->port == 0)) {
    return refuse("the proxy has no host or no port");
  }

  Exchange exchange(request, Clock::now() + request.exchangeTimeout);
  Outgoing out{request.method, *extraHeader, request.headers, request.body};
  for (int redirects = 0;; ++redirects) {
    response = exchange.Run(*url, out);
    if (!response.completed || !IsRedirect(response.status)) return response;
    const std::string_view location = FindHeader(response.headers, "Location");
    if (location.empty()) return response;  // nowhere to go: this is the final reply
    if (redirects == request.maxRedirects) {
      response.completed = false;
      response.failure = Failure::kReply;
      response.error = "more than " + std::to_string(request.maxRedirects) + " redirects";
      return response;
    }
    std::optional<Url> next = ResolveReference(*url, location, error);
    if (!next) {
      response.completed = false;
      response.failure = Failure::kReply;
      response.error = "cannot follow the redirect: " + error;
      return response;
    }
    // Credentials go to no other host, and never from https down to plain http.
    if (next->host != url->host || (url->IsHttps() && !next->IsHttps())) {
      out.extraHeader.clear();
      std::erase_if(out.headers, [](const auto& h) {
        return IsOneOf(h.first, {"Authorization", "Proxy-Authorization", "Cookie"});
      });
    }
    if (response.status == 303 ||
        ((response.status == 301 || response.status == 302) && out.method != "GET" && out.method != "HEAD")) {
      if (out.method != "HEAD") out.method = "GET";
      out.body.reset();
      std::erase_if(out.headers, [](const auto& h) { return IsOneOf(h.first, {"Content-Type"}); });
    }
    url = std::move(next);
  }
}

Response NetworkClient::Fetch(const Request& request) { return http::Fetch(request); }

}  // namespace velmora::http
