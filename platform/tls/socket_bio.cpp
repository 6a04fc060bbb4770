#include "platform/tls/socket_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <new>

namespace velmora::tls {

namespace {

// What the BIO knows of its socket. OpenSSL tells a peer's close from other read failures by
// asking the BIO whether it is at its end, so the end of the stream is remembered.
struct SocketState {
  int fd = -1;
  bool ended = false;
};

SocketState& State(BIO* bio) { return *static_cast<SocketState*>(BIO_get_data(bio)); }
int Descriptor(BIO* bio) { return State(bio).fd; }

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int SocketWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(Descriptor(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (WouldBlock(errno)) BIO_set_retry_write(bio);
  return -1;
}

int SocketRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = ::recv(Descriptor(bio), data, static_cast<size_t>(length), 0);
  if (got >= 0) {
    State(bio).ended = got == 0;  // the peer closed its side
    return static_cast<int>(got);
  }
  if (WouldBlock(errno)) BIO_set_retry_read(bio);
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
  delete static_cast<SocketState*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

const BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                 "velmora socket");
    if (!m) return m;
    BIO_meth_set_write(m, SocketWrite);
    BIO_meth_set_read(m, SocketRead);
    BIO_meth_set_puts(m, SocketPuts);
    BIO_meth_set_ctrl(m, SocketControl);
    BIO_meth_set_destroy(m, SocketDestroy);
    return m;
  }();
  return method;
}

}  // namespace

BIO* NewSocketBio(int fd) {
  const BIO_METHOD* method = SocketMethod();
  if (!method) return nullptr;
  BIO* bio = BIO_new(method);
  if (!bio) return nullptr;
  auto* state = new (std::nothrow) SocketState{fd, false};
  if (!state) {
    BIO_free(bio);
    return nullptr;
  }
  BIO_set_data(bio, state);
  BIO_set_init(bio, 1);
  return bio;
}

}  // namespace velmora::tls
