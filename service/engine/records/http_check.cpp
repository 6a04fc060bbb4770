/*
 * Reads an HTTP check's authentication mode and copies its user and password texts, each under the
 * record's lock.
 */
#include "service/engine/records/http_check.h"

namespace velmora::engine {

uint32_t HttpCheck::GetAuthMode() const {
  return WithFields([](const Fields& fields) { return fields.authMode; });
}

// As with CopyTarget, a user field holding no bytes comes back as no value.
std::optional<std::string> HttpCheck::CopyUser() const {
  return WithFields([](const Fields& fields) { return fields.user.CopyText(); });
}

std::optional<std::string> HttpCheck::CopyPassword() const {
  return WithFields([](const Fields& fields) { return fields.password.CopyText(); });
}

}  // namespace velmora::engine
