#pragma once
// The mail that tells of an event: its subject and body text, named by the event's row of the
// event table, with the item concerned and the event's datum as parameters.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::notification {

struct EventMail {
  std::string subject;
  std::string body;
};

inline constexpr size_t kMaxEventMailBody = 1023;

// The subject and body for event `code` with the texts `host` (the item) and `data` (the datum),
// either of which may be empty. The texts are put in as data: a CR or LF in them becomes a blank,
// so that they cannot start lines of their own. The body holds at most kMaxEventMailBody bytes.
EventMail ComposeEventMail(int16_t code, const std::string& host, const std::string& data);

}  // namespace velmora::notification
