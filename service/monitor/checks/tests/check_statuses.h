#pragma once
// The check statuses a console hears from a real velmora program: the status messages of the six
// check kinds ({check id, status}), as they arrive.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "protocol/wire/message_codes.h"
#include "testsupport/console/console_client.h"

namespace velmora::checks {

inline uint32_t U32At(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24);
}

struct HeardStatus {
  uint16_t code = 0;  // the kind's status message
  uint32_t id = 0;
  uint32_t status = 0;
  bool operator==(const HeardStatus&) const = default;
};

// The next status message within `timeout` (other messages are skipped).
inline std::optional<HeardStatus> NextStatus(testing::ConsoleClient& console, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto m = console.Receive(std::chrono::milliseconds(500));
    if (!m) continue;
    const uint16_t code = m->Code();
    const bool isStatus = code == wire::MSG_ICMP_STATUS || code == wire::MSG_HTTP_STATUS ||
                          (code >= wire::MSG_FTP_STATUS && code <= wire::MSG_SMTP_STATUS);
    if (isStatus && m->Data().size() == 8) return HeardStatus{code, U32At(m->Data(), 0), U32At(m->Data(), 4)};
  }
  return std::nullopt;
}

// {status message code, check id} -> status.
using Statuses = std::map<std::pair<uint16_t, uint32_t>, uint32_t>;

// Status messages until `count` different checks have reported (the last status of each).
inline Statuses ReceiveStatuses(testing::ConsoleClient& console, size_t count) {
  Statuses statuses;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (statuses.size() < count && std::chrono::steady_clock::now() < deadline) {
    const auto heard = NextStatus(console, std::chrono::seconds(1));
    if (heard) statuses[{heard->code, heard->id}] = heard->status;
  }
  return statuses;
}

}  // namespace velmora::checks
