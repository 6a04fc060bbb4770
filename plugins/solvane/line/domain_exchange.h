#pragma once
// The 3domain update dialogue (TCP port 9120): a greeting, AGENT, LOGIN with an MD5 challenge
// answered by RESPONSE, A_UPDATE, EXIT.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/solvane/line/line_exchange.h"
#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::solvane {

inline constexpr uint16_t kDomainPort = 9120;

// The response to a login challenge: the lower-case hexadecimal MD5 of the password's raw MD5
// followed by the challenge's bytes. The challenge is hexadecimal text (either case) of whole
// bytes; nothing for any other text.
std::optional<std::string> DomainResponse(std::string_view password, std::string_view challenge);

// Runs the dialogue on a client not yet connected, as RunLineExchange.
LineOutcome RunDomainExchange(provider::TcpLineClient& client, const LineSession& session, std::string& lastReply);

}  // namespace velmora::solvane
