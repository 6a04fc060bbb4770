#include "testsupport/http_server/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace velmora::testing {

namespace {

// A head that grows past this without a blank line makes ReadHead return empty, so no request is
// recorded.
constexpr size_t kMaxRequestHead = 64 * 1024;

// Unlisted codes get the word Status, e.g. 418 gives "HTTP/1.1 418 Status".
std::string Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

// Status line and given headers without the blank line that ends the head: callers append their
// own framing header and the final CRLF.
std::string Head(int status, const HeaderList& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head;
}

// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; EINTR retries, while any other error or a
// zero-byte send gives false.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Lines end in CRLF or a bare LF and parsing stops at the first empty one. The first line splits
// at its first two spaces, e.g. "GET /a HTTP/1.1"; a line with a single space leaves version
// empty. Later lines split at the first colon with blanks trimmed off the value; a line without a
// colon becomes a header named by the whole line with an empty value.
ReceivedRequest ParseRequest(std::string_view head, bool tls) {
  ReceivedRequest request;
  request.tls = tls;
  bool first = true;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (first) {
      first = false;
      request.requestLine = std::string(line);
      const size_t a = line.find(' ');
      const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
      request.method = std::string(line.substr(0, a));
      if (a != std::string_view::npos) request.target = std::string(line.substr(a + 1, b - a - 1));
      if (b != std::string_view::npos) request.version = std::string(line.substr(b + 1));
      continue;
    }
    const size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return request;
}

// Copies bytes both ways until both sides have closed (or the server shuts the sockets down).
// The client's socket is plain in proxy mode, so the bytes are relayed as they are.
void Relay(int a, int b) {
  // A closed side's pollfd gets -1, which poll skips; once a side reports end or an error, the
  // other socket gets SHUT_WR so its peer sees the end too.
  bool open[2] = {true, true};  // reading from a, reading from b
  char buffer[16384];
  while (open[0] || open[1]) {
    pollfd fds[2] = {{open[0] ? a : -1, POLLIN, 0}, {open[1] ? b : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const int from = i == 0 ? a : b;
      const int to = i == 0 ? b : a;
      // A recv of zero, a recv error other than EINTR, or a failed send all close that direction.
      const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
      if (n > 0 && SendAll(to, std::string_view(buffer, static_cast<size_t>(n)))) continue;
      if (n < 0 && errno == EINTR) continue;
      open[i] = false;
      ::shutdown(to, SHUT_WR);
    }
  }
}

// A socket listening on 127.0.0.1 at a port of the system's choice.
int ListenOnLoopback(uint16_t& port, const char* who) {
  // Port 0 in the zeroed address lets the system choose and getsockname reads it back; failure
  // throws, since the test cannot go on without the listener.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(std::string(who) + ": cannot listen: " + std::strerror(error));
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Only these spellings open a tunnel without a route; a bracketed IPv6 host is unwrapped before
// the check.
bool IsLoopbackHost(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

}  // namespace

// One accepted connection, plain or TLS, over a blocking socket.
class HttpTestServer::Connection {
 public:
  // Without a TLS context ssl_ stays null and every read and write goes straight to the socket.
  Connection(int fd, ssl_ctx_st* context) : fd_(fd) {
    if (context) {
      ssl_ = SSL_new(context);
      SSL_set_fd(ssl_, fd);
    }
  }
  ~Connection() { SSL_free(ssl_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // TLS connections do the server side of the handshake here, blocking under the socket's
  // timeouts.
  bool Handshake() { return !ssl_ || SSL_accept(ssl_) == 1; }
  bool tls() const { return ssl_ != nullptr; }
  int fd() const { return fd_; }

  // Reads up to the blank line that ends a request head; empty when none came.
  std::string ReadHead() {
    std::string head;
    char buffer[4096];
    // The head may come in several reads; reading stops once a blank line appears, so bytes after
    // it (the start of a body) stay at the end of the string.
    while (head.size() < kMaxRequestHead) {
      const long n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      head.append(buffer, static_cast<size_t>(n));
      if (head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos) {
        return head;
      }
    }
    return {};
  }

  // Reads on until `data` holds at least `size` bytes; false when the peer stops short.
  bool ReadUpTo(std::string& data, size_t size) {
    // Bytes already read past the head come in through data, so only the rest is read.
    char buffer[4096];
    while (data.size() < size) {
      const long n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  bool Write(std::string_view data) {
    if (!ssl_) return SendAll(fd_, data);
    while (!data.empty()) {
      size_t written = 0;
      // SSL_write_ex may write only part, so the loop sends the remainder.
      if (SSL_write_ex(ssl_, data.data(), data.size(), &written) != 1) return false;
      data.remove_prefix(written);
    }
    return true;
  }

  void Finish(bool closeNotify) {
    // Without closeNotify a TLS session ends with no close_notify alert; plain connections do
    // nothing here.
    if (ssl_ && closeNotify) SSL_shutdown(ssl_);
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

// Names match case-insensitively and the first match wins; an absent header and an empty value
// both give "", which HasHeader tells apart.
std::string ReceivedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

bool ReceivedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() && ::strncasecmp(h.first.data(), name.data(), name.size()) == 0;
  });
}

// The length comes from the body, e.g. "moved" gives "Content-Length: 5".
ScriptedResponse ScriptedResponse::WithLength(int status, std::string body, const HeaderList& headers) {
  return Raw(Head(status, headers) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Each chunk is its size in hex, CRLF, data, CRLF, e.g. 26 bytes start with "1a". Empty chunks are
// skipped because a zero size would end the body early; the zero chunk is appended last.
ScriptedResponse ScriptedResponse::Chunked(int status, const std::vector<std::string>& chunks,
                                           const HeaderList& headers) {
  std::string bytes = Head(status, headers) + "Transfer-Encoding: chunked\r\n\r\n";
  char size[32];
  for (const std::string& chunk : chunks) {
    if (chunk.empty()) continue;
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    bytes += size + chunk + "\r\n";
  }
  return Raw(bytes + "0\r\n\r\n");
}

// No length header: the body runs until the connection closes.
ScriptedResponse ScriptedResponse::CloseDelimited(int status, std::string body, const HeaderList& headers) {
  return Raw(Head(status, headers) + "\r\n" + body);
}

ScriptedResponse ScriptedResponse::Redirect(int status, const std::string& location) {
  return WithLength(status, "moved", {{"Location", location}});
}

ScriptedResponse ScriptedResponse::Raw(std::string bytes) {
  ScriptedResponse response;
  response.bytes = std::move(bytes);
  return response;
}

// Answer sends nothing for it and holds the connection until the server stops.
ScriptedResponse ScriptedResponse::Silent() {
  ScriptedResponse response;
  response.silent = true;
  return response;
}

// 4096 bytes sent one at a time with a wait before each, e.g. 10 ms gives about 41 s in all.
ScriptedResponse ScriptedResponse::Dripping(std::chrono::milliseconds interval) {
  ScriptedResponse response = WithLength(200, std::string(4096, 'd'));
  response.drip = interval;
  return response;
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options{}) {}

HttpTestServer::HttpTestServer(Options options) : options_(std::move(options)) {
  // A client that goes away while a reply is being written must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.tls) {
    // The PEM texts are read from memory and the local certificate, key and BIOs are freed whether
    // or not they were installed.
    tlsContext_ = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(options_.tls->certificatePem.data(),
                                   static_cast<int>(options_.tls->certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(options_.tls->privateKeyPem.data(),
                                  static_cast<int>(options_.tls->privateKeyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = tlsContext_ && cert && key && SSL_CTX_use_certificate(tlsContext_, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(tlsContext_, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ok) throw std::runtime_error("test server: unusable TLS identity");
  }
  // Listening starts before the accept thread, so Address and Url are usable once the constructor
  // returns.
  listenFd_ = ListenOnLoopback(port_, "test server");
  // The eventfd only wakes AcceptLoop's poll when the destructor runs.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// Order matters: stopping_ and the shutdowns under the lock make blocked reads return, notify_all
// wakes silent and delayed answers, and the eventfd write ends AcceptLoop. Only after its join can
// connectionThreads_ no longer grow, so the map is swapped out and joined then.
HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
  acceptThread_.join();
  std::map<uint64_t, std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(connectionThreads_);
  }
  for (auto& [id, thread] : threads) thread.join();
  ::close(listenFd_);
  ::close(wakeFd_);
  // Freed last, after every connection using the context has ended.
  SSL_CTX_free(tlsContext_);
}

std::string HttpTestServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string HttpTestServer::Url(std::string_view path, std::string_view host) const {
  std::string authority(host);
  if (authority.find(':') != std::string::npos) authority = "[" + authority + "]";
  return std::string(options_.tls ? "https" : "http") + "://" + authority + ":" +
         std::to_string(port_) + std::string(path);
}

// While a handler is set, the queue is not used.
void HttpTestServer::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void HttpTestServer::Enqueue(ScriptedResponse response) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(response));
}

// A CONNECT whose target equals authority exactly goes to this loopback port instead of the one it
// names.
void HttpTestServer::RouteConnect(const std::string& authority, uint16_t port) {
  std::lock_guard lock(mutex_);
  connectRoutes_[authority] = port;
}

std::vector<ReceivedRequest> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t HttpTestServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

// Serve notifies changed_ after recording each request; true once at least count have arrived.
bool HttpTestServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

// A socket opened after stopping began is shut down at once, since the destructor's pass may
// already have gone by.
void HttpTestServer::Track(int fd) {
  std::lock_guard lock(mutex_);
  openFds_.insert(fd);
  if (stopping_) ::shutdown(fd, SHUT_RDWR);
}

void HttpTestServer::Untrack(int fd) {
  // Under the lock, so that the destructor never shuts down a number reused meanwhile.
  std::lock_guard lock(mutex_);
  openFds_.erase(fd);
  ::close(fd);
}

// True when the whole delay passed; false as soon as the server starts stopping.
bool HttpTestServer::WaitUnlessStopping(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, delay, [&] { return stopping_; });
}

void HttpTestServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;  // EINTR
    // A write to the eventfd ends the loop even with connections pending.
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Threads whose connection has ended are joined as new ones start, so a server that answers
    // thousands of requests keeps only the threads of the connections still open.
    std::vector<std::thread> ended;
    {
      std::lock_guard lock(mutex_);
      // Checked under the lock the destructor sets it under, so no thread starts after the map has
      // been swapped out.
      if (stopping_) {
        ::close(fd);
        return;
      }
      for (const uint64_t id : endedConnections_) {
        ended.push_back(std::move(connectionThreads_[id]));
        connectionThreads_.erase(id);
      }
      endedConnections_.clear();
      // Tracked before its thread starts, so a stop in between still shuts it down.
      openFds_.insert(fd);
      const uint64_t id = nextConnection_++;
      connectionThreads_.emplace(id, std::thread([this, fd, id] {
                                   Serve(fd);
                                   // A thread cannot join itself, so it records its id for the
                                   // accept loop or the destructor to join.
                                   std::lock_guard done(mutex_);
                                   endedConnections_.push_back(id);
                                 }));
    }
    // Joined outside the lock, since an ending thread needs the lock to record itself.
    for (std::thread& thread : ended) thread.join();
  }
}

void HttpTestServer::Serve(int fd) {
  // A client that stalls must not hold a connection thread for ever.
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  {
    // The scope frees any SSL object before Untrack closes the socket it uses.
    Connection connection(fd, tlsContext_);
    if (connection.Handshake()) {
      const std::string head = connection.ReadHead();
      if (!head.empty()) {
        ReceivedRequest request = ParseRequest(head, connection.tls());
        const size_t crlf = head.find("\r\n\r\n");
        const size_t headEnd = crlf != std::string::npos ? crlf + 4 : head.find("\n\n") + 2;
        const std::string length = request.Header("Content-Length");
        if (!length.empty() && request.method != "CONNECT") {
          request.body = head.substr(headEnd);
          // The declared length is capped at 16 MiB (16 << 20); text that is not a number parses
          // as 0.
          const size_t size = std::min<size_t>(std::strtoul(length.c_str(), nullptr, 10), 16u << 20);
          // A peer that stops short leaves what arrived; bytes past the length are cut off by the
          // resize.
          connection.ReadUpTo(request.body, size);
          request.body.resize(std::min(request.body.size(), size));
        }
        {
          std::lock_guard lock(mutex_);
          // Recorded before answering, so WaitForRequests sees it even when the reply is silent or
          // delayed.
          requests_.push_back(request);
        }
        changed_.notify_all();
        // Only a proxy tunnels CONNECT; otherwise it is answered like any request.
        if (options_.proxy && request.method == "CONNECT") {
          Tunnel(connection, request);
        } else {
          Answer(connection, request);
        }
      }
    }
  }
  Untrack(fd);
}

// The handler is copied and called outside the lock, so it may call back into the server.
ScriptedResponse HttpTestServer::Script(const ReceivedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!handler_ && !queue_.empty()) {
      ScriptedResponse next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    handler = handler_;
  }
  return handler ? handler(request) : ScriptedResponse::WithLength(404, "not found");
}

void HttpTestServer::Answer(Connection& connection, const ReceivedRequest& request) {
  const ScriptedResponse response = Script(request);
  if (response.silent) {
    std::unique_lock lock(mutex_);
    // Holds the connection open without writing until the destructor sets stopping_ and notifies.
    changed_.wait(lock, [&] { return stopping_; });
    return;
  }
  // A delay cut short by stopping sends nothing.
  if (response.delay.count() > 0 && !WaitUnlessStopping(response.delay)) return;
  if (response.drip.count() > 0) {
    // The first failed wait or write abandons the reply without Finish.
    for (const char byte : response.bytes) {
      if (!WaitUnlessStopping(response.drip) || !connection.Write(std::string(1, byte))) return;
    }
    connection.Finish(!response.closeWithoutNotify);
    return;
  }
  if (connection.Write(response.bytes)) connection.Finish(!response.closeWithoutNotify);
}

// Route order: an exact RouteConnect entry, else a loopback host's own port, else 403; the
// connection always goes to 127.0.0.1.
void HttpTestServer::Tunnel(Connection& connection, const ReceivedRequest& request) {
  std::optional<uint16_t> port;
  {
    std::lock_guard lock(mutex_);
    if (const auto route = connectRoutes_.find(request.target); route != connectRoutes_.end()) {
      port = route->second;
    }
  }
  if (!port) {
    const size_t colon = request.target.rfind(':');
    std::string host = request.target.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (colon != std::string::npos && IsLoopbackHost(host)) {
      // E.g. "[::1]:8443" gives host "::1" and port 8443; a port that does not parse gives 0.
      port = static_cast<uint16_t>(std::strtoul(request.target.c_str() + colon + 1, nullptr, 10));
    }
  }
  if (!port) {
    connection.Write(ScriptedResponse::WithLength(403, "tunnel refused").bytes);
    return;
  }
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream < 0) return;
  // Tracked so a stopping server shuts the upstream socket down, which ends the relay.
  Track(upstream);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(*port);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    connection.Write(ScriptedResponse::WithLength(502, "tunnel target unreachable").bytes);
    Untrack(upstream);
    return;
  }
  // After the 200, Relay copies bytes on the client's raw socket.
  if (connection.Write("HTTP/1.0 200 Connection established\r\n\r\n")) {
    Relay(connection.fd(), upstream);
  }
  Untrack(upstream);
}

// The socket only listens and is never accepted from, so connections wait in its backlog
// unanswered until the destructor closes it.
SilentListener::SilentListener() : fd_(ListenOnLoopback(port_, "silent listener")) {}

SilentListener::~SilentListener() { ::close(fd_); }

}  // namespace velmora::testing
