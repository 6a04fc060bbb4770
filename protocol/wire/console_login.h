#pragma once
// The size of what a console sends before it has logged in: one MSG_LOGIN whose data is the
// password's bytes. The service keeps console passwords to kMaxConsolePasswordSize bytes, so a
// login always fits a small frame, and it reads no larger frame from a console that has not
// logged in.

#include <cstddef>

#include "protocol/wire/protocol_message.h"

namespace velmora::wire {

inline constexpr size_t kMaxConsolePasswordSize = 1024;
// The largest frame payload read before a login: the message header and the longest password.
inline constexpr size_t kMaxLoginPayload = kMessageHeaderSize + kMaxConsolePasswordSize;

}  // namespace velmora::wire
