#pragma once
// The ODS (Open Domain Server) update dialogue (TCP port 7070): a greeting, LOGIN answered by
// 225, DELRR of the host's records answered by 901 or 300, ADDRR of the new A record answered by
// 795, QUIT.

#include <cstdint>
#include <string>

#include "plugins/solvane/line/line_exchange.h"
#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::solvane {

inline constexpr uint16_t kOdsPort = 7070;

// Runs the dialogue on a client not yet connected, as RunLineExchange.
LineOutcome RunOdsExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply);

}  // namespace velmora::solvane
