/*
 * Implements TlsSocket, a client connection that blocks from the caller's view but uses a
 * non-blocking descriptor. Each operation takes a deadline from timeout_ and waits through
 * WaitReady, which also ends early on the process stop signal. Connect resolves the host and tries
 * each address in order; for TLS it then runs StartTls, which loads OpenSSL on demand, sets up
 * verification and drives the handshake through DriveTls. Read and Write go through the SSL object
 * when ssl_ is set, otherwise through plain recv and send. Every failure goes through Fail, which
 * records what LastError returns.
 */
#include "platform/tls/tls_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/openssl/openssl_library.h"
#include "platform/stop/stop_signal.h"
#include "platform/tls/resolver.h"
#include "platform/tls/socket_bio.h"

namespace velmora::tls {

namespace {

bool IsIpAddress(const std::string& host) {
  in6_addr buffer{};
  return ::inet_pton(AF_INET, host.c_str(), &buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &buffer) == 1;
}

std::string Milliseconds(std::chrono::milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

// OpenSSL, for the code that runs once StartTls has opened it.
const openssl::Functions& Ssl() { return openssl::LoadedTls(); }

}  // namespace

TlsSocket::TlsSocket() = default;

TlsSocket::~TlsSocket() { Close(); }

// Always returns false, so callers can write "return Fail(...)". It overwrites lastError_, so only
// the most recent failure is kept.
bool TlsSocket::Fail(ErrorKind kind, int code, std::string text) {
  lastError_ = {kind, code, std::move(text)};
  return false;
}

// The what callback builds the message only when a failure is reported. The time-out text names
// timeout_, not the time actually left, so a deadline shared by several waits still reports the
// configured value.
bool TlsSocket::WaitReady(short events, Clock::time_point deadline, const std::function<std::string()>& what) {
  for (;;) {
    // Rounded up: with 0.4 ms left the wait is 1 ms, rather than 0 ms, which would report a
    // time-out while time remains.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Fail(ErrorKind::kTimeout, ETIMEDOUT, what() + " timed out after " + Milliseconds(timeout_));
    }
    switch (stop::WaitForFd(fd_, events, left)) {
      case stop::WaitResult::Ready:
        return true;  // ready, or an error the next operation reports
      case stop::WaitResult::Stopped:
        return Fail(ErrorKind::kStopped, ECANCELED, what() + " was cut short: the service is stopping");
      case stop::WaitResult::Failed: {
        const int error = errno;
        return Fail(ErrorKind::kIo, error, what() + " failed: " + std::strerror(error));
      }
      case stop::WaitResult::TimedOut:
        break;  // the loop tests the deadline
    }
  }
}

bool TlsSocket::WaitReady(short events, Clock::time_point deadline, const std::string& what) {
  return WaitReady(events, deadline, [&what] { return what; });
}

bool TlsSocket::Connect(const std::string& host, uint16_t port, Transport transport) {
  // An open socket is refused before lastError_ is cleared, and the existing connection stays as
  // it was.
  if (fd_ >= 0) return Fail(ErrorKind::kNotConnected, EISCONN, "the socket is already connected");
  lastError_ = {};
  if (!ConnectTo(host, port)) return false;
  // The host given to Connect is also the name the certificate is checked against.
  return transport == Transport::kPlain || StartTls(host);
}

bool TlsSocket::ConnectTo(const std::string& host, uint16_t port) {
  // Resolution gets its own deadline and each address below gets a fresh one, so with several
  // addresses a connect can take longer than timeout_ in total.
  const ResolveResult resolved = Resolve(host, port, Clock::now() + timeout_);
  if (resolved.addresses.empty()) {
    return Fail(resolved.stopped ? ErrorKind::kStopped : ErrorKind::kResolve, resolved.error, resolved.errorText);
  }
  // Addresses are tried in the resolver's order. Each failure overwrites lastError_, so when all
  // of them fail the error reported is the last address's.
  for (const SocketAddress& address : resolved.addresses) {
    // Spelt out only for an error: a connection that works needs no words.
    const auto what = [&] {
      return "connecting to " + host + ":" + std::to_string(port) + " (" + address.ToString() + ")";
    };
    fd_ = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
      const int error = errno;  // taken before the text is built
      Fail(ErrorKind::kConnect, error, what() + " failed: " + std::strerror(error));
      continue;
    }
    const int rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    if (rc == 0) return true;
    if (errno == EINPROGRESS) {
      // A non-blocking connect finishes when the socket turns writable. SO_ERROR then tells
      // success from failure, for example ECONNREFUSED when nothing listens.
      if (WaitReady(POLLOUT, Clock::now() + timeout_, what)) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) return true;
        Fail(ErrorKind::kConnect, error, what() + " failed: " + std::strerror(error));
      }
    } else {
      const int error = errno;
      Fail(ErrorKind::kConnect, error, what() + " failed: " + std::strerror(error));
    }
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool TlsSocket::StartTls(const std::string& serverName) {
  if (fd_ < 0) return Fail(ErrorKind::kNotConnected, ENOTCONN, "TLS needs a connection");
  // A second StartTls is refused without closing, unlike the later failures below, which close the
  // connection.
  if (ssl_) return Fail(ErrorKind::kTls, 0, "TLS is already running on this connection");
  const std::string what = "TLS handshake with " + serverName;
  std::string unavailable;
  const openssl::Functions* ssl = openssl::LoadTls(&unavailable);
  if (!ssl) {
    Fail(ErrorKind::kTls, 0, what + " failed: " + unavailable);
    Close();
    return false;
  }
  ssl->ERR_clear_error();
  context_ = ssl->SSL_CTX_new(ssl->TLS_client_method());
  if (context_) {
    ssl->SSL_CTX_ctrl(context_, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    ssl->SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    ssl->SSL_CTX_set_default_verify_paths(context_);  // honours SSL_CERT_FILE and SSL_CERT_DIR
    ssl_ = ssl->SSL_new(context_);
  }
  // A null SSL_CTX or SSL also reaches this branch and is reported as out of memory.
  BIO* bio = ssl_ ? NewSocketBio(fd_) : nullptr;
  if (!bio) {
    Fail(ErrorKind::kTls, 0, what + " failed: out of memory");
    Close();
    return false;
  }
  ssl->SSL_set_bio(ssl_, bio, bio);
  X509_VERIFY_PARAM* param = ssl->SSL_get0_param(ssl_);
  // A wildcard may stand only for a whole label: *.example matches a.example, but a*.example
  // matches nothing.
  ssl->X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  bool named = false;
  if (IsIpAddress(serverName)) {
    named = ssl->X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) == 1;
  } else {
    // SNI carries DNS names only.
    named = ssl->SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                          const_cast<char*>(serverName.c_str())) == 1 &&
            ssl->SSL_set1_host(ssl_, serverName.c_str()) == 1;
  }
  if (!named) {
    Fail(ErrorKind::kCertificate, 0, what + " failed: \"" + serverName + "\" is no valid server name");
    Close();
    return false;
  }
  const TlsOutcome outcome =
      DriveTls([this] { return Ssl().SSL_connect(ssl_); }, Clock::now() + timeout_, what);
  if (outcome != TlsOutcome::kDone) {
    if (outcome == TlsOutcome::kEnd) Fail(ErrorKind::kIo, 0, what + " failed: the peer closed the connection");
    // The handshake's error is saved around Close, so the caller sees that failure whatever Close
    // records.
    const SocketError error = lastError_;
    Close();
    lastError_ = error;
    return false;
  }
  // From here on ReleaseTls may send a close-notify, and RecordTlsFailure no longer looks at the
  // certificate result.
  handshakeDone_ = true;
  return true;
}

TlsSocket::TlsOutcome TlsSocket::DriveTls(const std::function<int()>& operation,
                                          Clock::time_point deadline, const std::string& what) {
  for (;;) {
    // The error queue and errno are cleared before each call, so RecordTlsFailure reads only what
    // this call left behind.
    Ssl().ERR_clear_error();
    errno = 0;
    const int rc = operation();
    if (rc > 0) return TlsOutcome::kDone;
    const int sslError = Ssl().SSL_get_error(ssl_, rc);
    short events = 0;
    if (sslError == SSL_ERROR_WANT_READ) {
      events = POLLIN;
    } else if (sslError == SSL_ERROR_WANT_WRITE) {
      events = POLLOUT;
    } else if (sslError == SSL_ERROR_ZERO_RETURN) {
      // The peer's close-notify. Callers decide whether it is an end (Read) or an error (Write,
      // handshake).
      return TlsOutcome::kEnd;
    } else {
      // Marked so that ReleaseTls skips the shutdown on a connection OpenSSL has already failed.
      tlsFailed_ = true;
      RecordTlsFailure(sslError, what);
      return TlsOutcome::kFailed;
    }
    // Each retry waits on the same deadline, so a handshake of several round trips shares one
    // time-out.
    if (!WaitReady(events, deadline, what)) return TlsOutcome::kFailed;
  }
}

void TlsSocket::RecordTlsFailure(int sslError, const std::string& what) {
  const openssl::Functions& ssl = Ssl();
  const int savedErrno = errno;
  const unsigned long error = ssl.ERR_get_error();
  ssl.ERR_clear_error();
  // Before the handshake has finished, a failed certificate check explains the failure better than
  // the generic error in the queue.
  if (!handshakeDone_) {
    const long verify = ssl.SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK) {
      Fail(ErrorKind::kCertificate, static_cast<int>(verify),
           what + " failed: the server's certificate was refused: " +
               ssl.X509_verify_cert_error_string(verify));
      return;
    }
  }
  if (ERR_GET_LIB(error) == ERR_LIB_SSL && ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    if (handshakeDone_) {
      Fail(ErrorKind::kTruncated, 0,
           what + " failed: the peer closed the connection without a TLS close-notify");
    } else {
      Fail(ErrorKind::kIo, 0, what + " failed: the peer closed the connection");
    }
    return;
  }
  // With no queued error and SSL_ERROR_SYSCALL, a set errno means a socket error; otherwise the
  // TCP stream simply ended.
  if (sslError == SSL_ERROR_SYSCALL && error == 0) {
    if (savedErrno != 0) {
      Fail(ErrorKind::kIo, savedErrno, what + " failed: " + std::strerror(savedErrno));
    } else {
      Fail(ErrorKind::kIo, 0, what + " failed: the peer closed the connection");
    }
    return;
  }
  const char* reason = error ? ssl.ERR_reason_error_string(error) : nullptr;
  Fail(ErrorKind::kTls, static_cast<int>(ERR_GET_REASON(error)),
       what + " failed: " + (reason ? reason : "TLS protocol error"));
}

bool TlsSocket::Write(std::span<const std::string_view> buffers, size_t& sent) {
  sent = 0;
  if (fd_ < 0) return Fail(ErrorKind::kNotConnected, ENOTCONN, "sending needs a connection");
  // One deadline covers all the buffers, so a slow peer may use up the time-out partway through
  // the list; sent then tells how many bytes went out.
  const auto deadline = Clock::now() + timeout_;
  for (const std::string_view buffer : buffers) {
    size_t offset = 0;
    while (offset < buffer.size()) {
      const char* data = buffer.data() + offset;
      const size_t length = buffer.size() - offset;
      if (ssl_) {
        size_t written = 0;
        const TlsOutcome outcome = DriveTls(
            [&] { return Ssl().SSL_write_ex(ssl_, data, length, &written); }, deadline, "TLS send");
        if (outcome != TlsOutcome::kDone) {
          // A record may be half sent: the connection cannot carry on.
          tlsFailed_ = true;
          if (outcome == TlsOutcome::kEnd) Fail(ErrorKind::kIo, 0, "TLS send failed: the peer closed");
          return false;
        }
        offset += written;
        sent += written;
        continue;
      }
      const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
      if (n >= 0) {
        offset += static_cast<size_t>(n);
        sent += static_cast<size_t>(n);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitReady(POLLOUT, deadline, "send")) return false;
      } else if (errno != EINTR) {
        return Fail(ErrorKind::kIo, errno, std::string("send failed: ") + std::strerror(errno));
      }
    }
  }
  return true;
}

bool TlsSocket::Write(std::string_view data) {
  size_t sent = 0;
  return Write(std::span<const std::string_view>(&data, 1), sent);
}

bool TlsSocket::Read(void* buffer, size_t& length) {
  const size_t wanted = length;
  length = 0;
  if (fd_ < 0) return Fail(ErrorKind::kNotConnected, ENOTCONN, "receiving needs a connection");
  // A zero-size read returns true with length 0 without touching the socket. That is the same
  // result that marks the end of the stream.
  if (wanted == 0) return true;
  const auto deadline = Clock::now() + timeout_;
  if (ssl_) {
    size_t got = 0;
    const TlsOutcome outcome = DriveTls(
        [&] { return Ssl().SSL_read_ex(ssl_, buffer, wanted, &got); }, deadline, "TLS receive");
    if (outcome == TlsOutcome::kFailed) return false;
    length = outcome == TlsOutcome::kDone ? got : 0;  // kEnd: the peer's close-notify
    return true;
  }
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, wanted, 0);
    if (n >= 0) {
      length = static_cast<size_t>(n);
      return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(POLLIN, deadline, "receive")) return false;
    } else if (errno != EINTR) {
      return Fail(ErrorKind::kIo, errno, std::string("receive failed: ") + std::strerror(errno));
    }
  }
}

void TlsSocket::ReleaseTls() {
  // A plain connection never touches OpenSSL, which is opened by the first TLS handshake.
  if (!ssl_ && !context_) return;
  const openssl::Functions& ssl = Ssl();
  if (ssl_) {
    // A close-notify is sent only on a completed session that has not failed. Errors from the
    // shutdown itself are dropped by restoring lastError_.
    if (handshakeDone_ && !tlsFailed_) {
      const SocketError kept = lastError_;
      const auto shutdown = [this, &ssl] {
        const int rc = ssl.SSL_shutdown(ssl_);
        return rc >= 0 ? 1 : rc;  // 0: our close-notify is out, the peer's is not awaited
      };
      DriveTls(shutdown, Clock::now() + timeout_, "TLS close");
      lastError_ = kept;
    }
    ssl.SSL_free(ssl_);  // frees the BIO too
    ssl_ = nullptr;
  }
  if (context_) {
    ssl.SSL_CTX_free(context_);
    context_ = nullptr;
  }
  ssl.ERR_clear_error();
  handshakeDone_ = false;
  tlsFailed_ = false;
}

void TlsSocket::Close() {
  ReleaseTls();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace velmora::tls
