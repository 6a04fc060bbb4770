#pragma once
// What the service tells about one listed item besides its record, as the data of a notice:
// an account's or check's new status (MSG_DDNS_STATUS and the check status codes: u32 id, u32
// status), and a detection method's last address (MSG_LAST_IP: u32 method id, then the address
// text, or the word the service sends when detection failed, up to a terminating zero).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::records {

struct StatusNotice {
  uint32_t id = 0;
  uint32_t status = 0;
};

struct LastAddressNotice {
  uint32_t methodId = 0;
  std::string text;  // up to the first zero, or all that follows the id when there is none
};

// Nothing when the data holds less than the two numbers; bytes after them are ignored.
std::optional<StatusNotice> ReadStatusNotice(std::span<const uint8_t> data);
std::vector<uint8_t> WriteStatusNotice(const StatusNotice& notice);

// Nothing when the data holds less than the id.
std::optional<LastAddressNotice> ReadLastAddressNotice(std::span<const uint8_t> data);
// The text is followed by a zero.
std::vector<uint8_t> WriteLastAddressNotice(const LastAddressNotice& notice);

}  // namespace velmora::records
