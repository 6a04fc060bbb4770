#pragma once
// The GnuDIP providers:
// - GnuDIP2 (plug-in id 19): one fixed GnuDIP server of an outside service, over TCP on port
//   3495, always an update to the given address. No proxy.
// - GenGnuDIP (plug-in id 20): a GnuDIP server of the user's choice, over TCP (server and port)
//   or HTTP (update URL, through the proxy when one is set), to update the name, set it offline
//   or let the server take the address it sees.
// A refused login is an Error, not Critical; a failed exchange leaves an empty message.
//
// Records: GnuDip2Settings and GenGnuDipSettings (plugins/brantix/settings/gnudip_settings.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/update/provider/tcp_line_client.h"

namespace velmora::brantix {

inline constexpr std::string_view kGnuDip2Server = "gnudip.linuxrc.net";
inline constexpr uint16_t kGnuDip2Port = 3495;

com::HRESULT CreateGnuDIP2Obj(const com::Guid& iid, void** out);
// A GnuDIP2 worker that talks to another server (tests).
com::HRESULT CreateGnuDIP2ObjFor(const std::string& server, uint16_t port, const provider::LineLimits& limits,
                                 const com::Guid& iid, void** out);
com::HRESULT CreateGenGnuDIPObj(const com::Guid& iid, void** out);
// A GenGnuDIP worker with other limits for its TCP exchange (tests).
com::HRESULT CreateGenGnuDIPObjWith(const provider::LineLimits& limits, const com::Guid& iid, void** out);

}  // namespace velmora::brantix
