#pragma once
// The settings record of the command notifier, shared by its worker and its view. Little-endian:
//
//   count n (i32), then n entries, each: event (i32); application, command line, user, domain,
//   password (texts: a u32 length and that many bytes without a terminating zero).
//
// The password is stored as it is typed: the data file that holds the record is readable by the
// service only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::notification {

struct CmdEntry {
  int32_t event = 0;
  std::string application;
  std::string commandLine;
  std::string user;      // empty: the service's own account
  std::string domain;    // "." when none was given
  std::string password;

  bool operator==(const CmdEntry&) const = default;
};

// The entries of a record, in order. A record cut short, or one whose count or lengths reach past
// its end, gives the entries that are whole before the damage; a count below 1 gives none.
std::vector<CmdEntry> ReadCmdSettings(std::span<const uint8_t> record);

std::vector<uint8_t> WriteCmdSettings(const std::vector<CmdEntry>& entries);

}  // namespace velmora::notification
