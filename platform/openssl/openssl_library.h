#pragma once
// OpenSSL's libcrypto and libssl, opened the first time TLS or a digest is used (see
// platform/loader/shared_library.h for why they are not linked). The code that uses OpenSSL calls
// it through the table below, which holds every OpenSSL function the system calls: a call that
// bypasses it fails to link, since no program or module links OpenSSL.
//
// OpenSSL's function-like macros expand to calls of the real functions, so code here spells out
// what they stand for (SSL_CTX_set_min_proto_version is SSL_CTX_ctrl with
// SSL_CTRL_SET_MIN_PROTO_VERSION, BIO_set_retry_read is BIO_set_flags with the retry flags).

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

namespace velmora::openssl {

#define VELMORA_LIBCRYPTO_FUNCTIONS(X)                                                               \
  X(ERR_clear_error) X(ERR_get_error) X(ERR_reason_error_string) X(X509_verify_cert_error_string)  \
  X(X509_VERIFY_PARAM_set1_ip_asc) X(X509_VERIFY_PARAM_set_hostflags) X(EVP_MD_CTX_new)             \
  X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) X(EVP_md5)       \
  X(BIO_get_new_index) X(BIO_meth_new)                                                              \
  X(BIO_meth_set_write) X(BIO_meth_set_read) X(BIO_meth_set_puts) X(BIO_meth_set_ctrl)              \
  X(BIO_meth_set_destroy) X(BIO_new) X(BIO_free) X(BIO_set_data) X(BIO_get_data) X(BIO_set_init)    \
  X(BIO_set_flags) X(BIO_clear_flags)

#define VELMORA_LIBSSL_FUNCTIONS(X)                                                                  \
  X(TLS_client_method) X(SSL_CTX_new) X(SSL_CTX_free) X(SSL_CTX_ctrl) X(SSL_CTX_set_verify)         \
  X(SSL_CTX_set_default_verify_paths) X(SSL_new) X(SSL_free) X(SSL_set_bio) X(SSL_get0_param)       \
  X(SSL_ctrl) X(SSL_set1_host) X(SSL_connect) X(SSL_get_error) X(SSL_get_verify_result)              \
  X(SSL_write_ex) X(SSL_read_ex) X(SSL_shutdown)

struct Functions {
#define VELMORA_OPENSSL_POINTER(name) decltype(&::name) name = nullptr;
  VELMORA_LIBCRYPTO_FUNCTIONS(VELMORA_OPENSSL_POINTER)
  VELMORA_LIBSSL_FUNCTIONS(VELMORA_OPENSSL_POINTER)
#undef VELMORA_OPENSSL_POINTER
};

// OpenSSL's functions, opened at the first call (from any thread): LoadCrypto opens libcrypto
// alone, for the MD5 digest (its table's libssl functions stay null); LoadTls opens
// libssl as well. Null when a library cannot be opened, and then `error`, when given, says why;
// later calls give the same answer.
const Functions* LoadCrypto(std::string* error = nullptr);
const Functions* LoadTls(std::string* error = nullptr);

// The functions, for code that runs only on objects OpenSSL made, so LoadTls() has succeeded.
const Functions& LoadedTls();

}  // namespace velmora::openssl
