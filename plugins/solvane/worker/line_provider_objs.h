#pragma once
// The line-protocol providers: 3domain (plug-in id 27, TCP port 9120, login by MD5 challenge and
// response) and ODS (plug-in id 30, TCP port 7070, numeric replies, the host's records deleted
// before the new one is added). No proxy is used.
//
// An accepted update is OK with the server's reply to the update command as its message. A
// refused step is an Error with the reply that lacked its word; a failed exchange (no
// connection, no reply in time, a closed connection) is an Error with the last reply read, or
// the provider's failure text when none was read.
//
// Records: DomainSettings and OdsSettings (plugins/solvane/settings/line_provider_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::solvane {

inline constexpr std::string_view kDomainUpdateHost = "update.3domain.hu";
inline constexpr std::string_view kOdsUpdateHost = "update.ods.org";

com::HRESULT CreatedomainObj(const com::Guid& iid, void** out);
com::HRESULT CreateOdsObj(const com::Guid& iid, void** out);
// Workers that talk to another server with other limits (tests).
com::HRESULT CreatedomainObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                                const com::Guid& iid, void** out);
com::HRESULT CreateOdsObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                             const com::Guid& iid, void** out);

}  // namespace velmora::solvane
