#pragma once
// An OpenSSL BIO over a non-blocking socket that sends with MSG_NOSIGNAL, so that a peer which
// has gone away yields an error instead of SIGPIPE. "Would block" is reported as a retry, which
// the caller turns into a poll() with its deadline.

#include <openssl/bio.h>

namespace velmora::tls {

// A new BIO over `fd`; the BIO does not own (and never closes) the descriptor. OpenSSL's TLS library
// must have been opened (openssl::LoadTls).
BIO* NewSocketBio(int fd);

}  // namespace velmora::tls
