/*
 * Opens OpenSSL's libraries on first use and fills the function table. OpenCrypto resolves every
 * libcrypto name, and OpenCryptoAndSsl copies that result and adds the libssl names. Each result
 * is kept in a function-local static, so the opening and any error are worked out once and then
 * returned on every later call. LoadCrypto and LoadTls turn a kept result into either the table,
 * or null with the message.
 */
#include "platform/openssl/openssl_library.h"

#include <cstdlib>

#include "platform/loader/shared_library.h"

namespace velmora::openssl {

namespace {

struct Opened {
  Functions functions;
  std::string error;  // empty when every function was found
};

Opened OpenCrypto() {
  Opened opened;
  loader::SharedLibrary crypto(VELMORA_LIBCRYPTO_SONAME);
// Each name is resolved into the pointer field of the same name in the table.
#define VELMORA_RESOLVE(name) crypto.Resolve(#name, opened.functions.name);
  VELMORA_LIBCRYPTO_FUNCTIONS(VELMORA_RESOLVE)
#undef VELMORA_RESOLVE
  if (!crypto.Usable()) opened.error = "OpenSSL cannot be loaded: " + crypto.Error();
  return opened;
}

const Opened& Crypto() {
  static const Opened opened = OpenCrypto();
  return opened;
}

Opened OpenCryptoAndSsl() {
  // The copy starts from the libcrypto table. A libcrypto failure is returned as it is, without
  // trying libssl.
  Opened opened = Crypto();
  if (!opened.error.empty()) return opened;
  loader::SharedLibrary ssl(VELMORA_LIBSSL_SONAME);
#define VELMORA_RESOLVE(name) ssl.Resolve(#name, opened.functions.name);
  VELMORA_LIBSSL_FUNCTIONS(VELMORA_RESOLVE)
#undef VELMORA_RESOLVE
  if (!ssl.Usable()) opened.error = "OpenSSL cannot be loaded: " + ssl.Error();
  return opened;
}

const Opened& CryptoAndSsl() {
  static const Opened opened = OpenCryptoAndSsl();
  return opened;
}

const Functions* Answer(const Opened& opened, std::string* error) {
  // The table is handed out only when no error was recorded, so callers never see a partly filled
  // table.
  if (opened.error.empty()) return &opened.functions;
  if (error) *error = opened.error;
  return nullptr;
}

}  // namespace

const Functions* LoadCrypto(std::string* error) { return Answer(Crypto(), error); }

const Functions* LoadTls(std::string* error) { return Answer(CryptoAndSsl(), error); }

const Functions& LoadedTls() {
  const Functions* functions = LoadTls();
  if (!functions) std::abort();  // no OpenSSL object can exist without the library
  return *functions;
}

}  // namespace velmora::openssl
