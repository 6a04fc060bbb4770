/*
 * Builds an OpenSSL BIO that carries TLS records over a socket descriptor with plain send() and
 * recv(). One BIO_METHOD is created on first use and shared by every BIO. Each BIO has its own
 * SocketState, which NewSocketBio allocates and the destroy callback deletes when OpenSSL frees
 * the BIO. The read and write callbacks turn EAGAIN, EWOULDBLOCK and EINTR into retry flags, so
 * OpenSSL reports want-read or want-write instead of a failure.
 */
#include "platform/tls/socket_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <new>

#include "platform/openssl/openssl_library.h"

namespace velmora::tls {

namespace {

// What the BIO knows of its socket. OpenSSL tells a peer's close from other read failures by
// asking the BIO whether it is at its end, so the end of the stream is remembered.
struct SocketState {
  int fd = -1;
  // Set by SocketRead from its last successful recv: true after a 0-byte read, and cleared again
  // by a later read that returns data.
  bool ended = false;
};

const openssl::Functions& Ssl() { return openssl::LoadedTls(); }

SocketState& State(BIO* bio) { return *static_cast<SocketState*>(Ssl().BIO_get_data(bio)); }

// What OpenSSL's BIO_clear_retry_flags, BIO_set_retry_write and BIO_set_retry_read macros do.
void ClearRetryFlags(BIO* bio) { Ssl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY); }
void SetRetry(BIO* bio, int direction) { Ssl().BIO_set_flags(bio, direction | BIO_FLAGS_SHOULD_RETRY); }
int Descriptor(BIO* bio) { return State(bio).fd; }

// EINTR counts as would-block too, so an interrupted call comes back to OpenSSL's caller as a
// retry rather than as an error.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int SocketWrite(BIO* bio, const char* data, int length) {
  // The retry flags are cleared first, so a flag left over from an earlier call never makes a real
  // failure look retryable.
  ClearRetryFlags(bio);
  const ssize_t sent = ::send(Descriptor(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (WouldBlock(errno)) SetRetry(bio, BIO_FLAGS_WRITE);
  return -1;
}

int SocketRead(BIO* bio, char* data, int length) {
  ClearRetryFlags(bio);
  const ssize_t got = ::recv(Descriptor(bio), data, static_cast<size_t>(length), 0);
  if (got >= 0) {
    State(bio).ended = got == 0;  // the peer closed its side
    return static_cast<int>(got);
  }
  if (WouldBlock(errno)) SetRetry(bio, BIO_FLAGS_READ);
  return -1;
}

int SocketPuts(BIO* bio, const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return SocketWrite(bio, text, length);
}

long SocketControl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;  // writes go straight to the socket
    case BIO_CTRL_EOF:
      return State(bio).ended ? 1 : 0;
    default:
      return 0;
  }
}

int SocketDestroy(BIO* bio) {
  delete static_cast<SocketState*>(Ssl().BIO_get_data(bio));
  Ssl().BIO_set_data(bio, nullptr);
  return 1;
}

const BIO_METHOD* SocketMethod() {
  // A function-local static is initialised once, even with concurrent callers. A null result from
  // BIO_meth_new is cached as well, so a failed creation is not retried.
  static BIO_METHOD* const method = [] {
    const openssl::Functions& ssl = Ssl();
    BIO_METHOD* m = ssl.BIO_meth_new(ssl.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                     "velmora socket");
    if (!m) return m;
    ssl.BIO_meth_set_write(m, SocketWrite);
    ssl.BIO_meth_set_read(m, SocketRead);
    ssl.BIO_meth_set_puts(m, SocketPuts);
    ssl.BIO_meth_set_ctrl(m, SocketControl);
    ssl.BIO_meth_set_destroy(m, SocketDestroy);
    return m;
  }();
  return method;
}

}  // namespace

BIO* NewSocketBio(int fd) {
  const BIO_METHOD* method = SocketMethod();
  if (!method) return nullptr;
  const openssl::Functions& ssl = Ssl();
  BIO* bio = ssl.BIO_new(method);
  if (!bio) return nullptr;
  auto* state = new (std::nothrow) SocketState{fd, false};
  if (!state) {
    ssl.BIO_free(bio);
    return nullptr;
  }
  ssl.BIO_set_data(bio, state);
  ssl.BIO_set_init(bio, 1);
  return bio;
}

}  // namespace velmora::tls
