/*
 * Reads the console password file in the registry folder, and creates it when it is missing.
 * Loading keeps only the first line, drops a trailing CR, and refuses a line that is empty, holds
 * a zero byte or is longer than wire::kMaxConsolePasswordSize. Creation first makes sure the
 * folder exists. It then hands CreatePrivateFile a generator that builds a random password of
 * letters and digits, ended by a newline.
 */
#include "service/engine/settings/console_password_file.h"

#include "platform/crypto/hmac_sha256.h"
#include "platform/machine/machine_root.h"
#include "platform/persist/private_file.h"
#include "protocol/wire/console_login.h"

namespace velmora::engine {

namespace {

// The line, its line end (LF or CRLF) and room for a few stray bytes after it.
constexpr size_t kMaxFileSize = wire::kMaxConsolePasswordSize + 64;

constexpr std::string_view kPasswordCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A random password of letters and digits; bytes that would favour some characters are skipped.
std::optional<std::string> MakePassword() {
  // There are 62 characters, and 256 % 62 = 8, so kUsable is 248. Bytes 248 to 255 are dropped,
  // which leaves exactly four byte values behind each character.
  constexpr unsigned kUsable = 256 - 256 % kPasswordCharacters.size();
  std::string password;
  while (password.size() < kMadePasswordLength) {
    // Each round draws twice the needed bytes so that one round usually fills the password. The
    // loop draws again when too many bytes were dropped, and a failed draw gives no password at
    // all.
    const auto bytes = crypto::RandomBytes(kMadePasswordLength * 2);
    if (!bytes) return std::nullopt;
    for (uint8_t b : *bytes) {
      if (b < kUsable && password.size() < kMadePasswordLength)
        password.push_back(kPasswordCharacters[b % kPasswordCharacters.size()]);
    }
  }
  return password;
}

}  // namespace

std::string ConsolePasswordPath() {
  return machine::JoinPath(machine::RegistryFolder(), kConsolePasswordFileName);
}

std::optional<std::string> LoadConsolePasswordFile(std::string& why) {
  const std::string path = ConsolePasswordPath();
  auto text = persist::ReadPrivateFile(path, kMaxFileSize, "the console password file", why);
  if (!text) return std::nullopt;
  // Without a newline, find returns npos and substr takes the whole text as the line.
  std::string line = text->substr(0, text->find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty() || line.find('\0') != std::string::npos || line.size() > wire::kMaxConsolePasswordSize) {
    why = "the console password file " + path + " does not hold a password on its first line (1 to " +
          std::to_string(wire::kMaxConsolePasswordSize) + " bytes, no zero byte)";
    return std::nullopt;
  }
  return line;
}

persist::Creation CreateConsolePasswordFileIfMissing(std::string& why) {
  const std::string folder = machine::RegistryFolder();
  if (!machine::EnsureFolder(folder, 0755)) {
    why = "cannot create " + folder;
    return persist::Creation::kFailed;
  }
  return persist::CreatePrivateFile(
      ConsolePasswordPath(),
      [] {
        auto password = MakePassword();
        // The newline makes the created file hold exactly the line that LoadConsolePasswordFile
        // reads back. A failed draw passes nothing to CreatePrivateFile.
        if (password) password->push_back('\n');
        return password;
      },
      why);
}

}  // namespace velmora::engine
