#pragma once
// A TCP connection with optional TLS, every operation bounded by the socket's time-out.
//
// TLS is TLS 1.2 or newer. The server's certificate chain is verified against the system's CA
// store (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR are honoured) and its names
// against the host that was asked for (a DNS name, sent as SNI too, or an IP address). A peer's
// close-notify reads as the end of the stream; a TLS peer that just drops the connection reads as
// an error, because the data before it may have been cut short.
//
// Sockets are non-blocking underneath: every wait is a poll() until the operation's deadline, and
// sends never raise SIGPIPE. Every wait also ends at once when the process's stop signal is
// raised (the operation then fails with kStopped). A socket belongs to one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace velmora::tls {

enum class Transport { kPlain, kTls };

enum class ErrorKind {
  kNone,
  kResolve,       // the host name could not be resolved
  kConnect,       // no address of the host accepted the connection
  kTimeout,       // an operation did not finish within the time-out
  kNotConnected,  // the operation needs a connection (or Connect found one already open)
  kIo,            // the connection failed (reset, closed during the handshake, ...)
  kTls,           // the TLS handshake or a TLS record failed
  kCertificate,   // the server's certificate or its names were refused
  kTruncated,     // the TLS peer closed the connection without a close-notify
  kStopped,       // the process is stopping: the wait was cut short
};

struct SocketError {
  ErrorKind kind = ErrorKind::kNone;
  int code = 0;      // errno, an EAI_* code or an X509_V_ERR_* code, by kind
  std::string text;  // for the log: what failed and why
};

class TlsSocket {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  TlsSocket();
  ~TlsSocket();
  TlsSocket(const TlsSocket&) = delete;
  TlsSocket& operator=(const TlsSocket&) = delete;

  // Resolves `host`, connects to the first of its addresses that accepts within the time-out
  // (each address gets the full time-out) and, for kTls, runs the TLS handshake verifying `host`.
  // Fails when the socket is already connected.
  bool Connect(const std::string& host, uint16_t port, Transport transport);
  // Runs the TLS handshake over the open plain connection (for instance a proxy tunnel), verifying
  // the certificate against `serverName`. On failure the connection is closed.
  bool StartTls(const std::string& serverName);

  // Sends every byte of the buffers, in order, within one time-out; `sent` counts the bytes
  // taken (all of them on success).
  bool Write(std::span<const std::string_view> buffers, size_t& sent);
  bool Write(std::string_view data);
  // Receives at most `length` bytes; `length` becomes the count delivered. True with 0 bytes is
  // the end of the stream. False on an error, including no data within the time-out.
  bool Read(void* buffer, size_t& length);
  // Sends a close-notify when TLS is up, then closes the socket. Closing a closed socket does
  // nothing.
  void Close();

  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  std::chrono::milliseconds Timeout() const { return timeout_; }
  const SocketError& LastError() const { return lastError_; }
  bool IsConnected() const { return fd_ >= 0; }
  bool IsTls() const { return ssl_ != nullptr; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class TlsOutcome { kDone, kEnd, kFailed };

  bool Fail(ErrorKind kind, int code, std::string text);
  bool ConnectTo(const std::string& host, uint16_t port);
  // Waits until the socket is ready for `events`; `what` names the wait in an error, and is only
  // asked for then.
  bool WaitReady(short events, Clock::time_point deadline, const std::function<std::string()>& what);
  bool WaitReady(short events, Clock::time_point deadline, const std::string& what);
  TlsOutcome DriveTls(const std::function<int()>& operation, Clock::time_point deadline,
                      const std::string& what);
  void RecordTlsFailure(int sslError, const std::string& what);
  void ReleaseTls();

  int fd_ = -1;
  ssl_ctx_st* context_ = nullptr;
  ssl_st* ssl_ = nullptr;
  bool handshakeDone_ = false;
  bool tlsFailed_ = false;  // after a fatal TLS error no close-notify may be sent
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  SocketError lastError_;
};

}  // namespace velmora::tls
