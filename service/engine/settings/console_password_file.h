#pragma once
// The installation's console password: <root>/etc/velmora/console-password, one line holding the
// password in clear, mode 0600 and owned by the service's user (as ha-link.key holds the pair's
// key). The installation step makes it with a fresh random password; the service makes it too
// when it starts with no password set and finds none. The service takes its first console
// password from it; a password set from a console afterwards lives in Conf.dat only.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/persist/atomic_file.h"

namespace velmora::engine {

inline constexpr const char* kConsolePasswordFileName = "console-password";
// A password the installation makes: letters and digits, about 119 bits.
inline constexpr size_t kMadePasswordLength = 20;

// <root>/etc/velmora/console-password
std::string ConsolePasswordPath();

// The password: the file's first line without its line end. Nothing, with the reason in `why`,
// when there is no file, it is refused (others may read it, another user's, a link), or its line
// is empty, holds a zero byte or is longer than a console may send.
std::optional<std::string> LoadConsolePasswordFile(std::string& why);

// Writes a new random password to the file when there is none; an existing file is kept.
persist::Creation CreateConsolePasswordFileIfMissing(std::string& why);

}  // namespace velmora::engine
