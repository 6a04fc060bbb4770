#pragma once
// The settings record of the e-mail notifier, shared by its worker and its view. Little-endian;
// texts are a u32 length and that many bytes without a terminating zero:
//
//   server, user, password, sender address, recipient address (texts);
//   trace (i32, 1 on), port (i32, as typed), custom port (i32, 1 on).
//
// Each text holds at most kSmtpMaxText bytes, so a record is at most 1307 bytes. The password is
// stored as it is typed: the data file that holds the record is readable by the service only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::notification {

inline constexpr size_t kSmtpMaxText = 255;
inline constexpr int32_t kSmtpDefaultPort = 25;
inline constexpr size_t kSmtpMaxRecord = 5 * (4 + kSmtpMaxText) + 3 * 4;

struct SmtpSettings {
  std::string server;
  std::string user;
  std::string password;
  std::string sender;
  std::string recipient;
  bool trace = false;
  int32_t port = kSmtpDefaultPort;
  bool customPort = false;

  bool operator==(const SmtpSettings&) const = default;
};

// Reads the record's fields in order into `settings` while whole fields remain: a record cut
// short leaves the later fields as they were. A text longer than kSmtpMaxText keeps its first
// kSmtpMaxText bytes. Returns the number of fields read (8 for a whole record).
size_t ReadSmtpSettings(std::span<const uint8_t> record, SmtpSettings& settings);

// Writes a whole record (texts cut to kSmtpMaxText bytes).
std::vector<uint8_t> WriteSmtpSettings(const SmtpSettings& settings);

}  // namespace velmora::notification
