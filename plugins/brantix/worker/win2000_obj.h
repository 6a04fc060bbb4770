#pragma once
// Win2000 (plug-in id 18): publishes the address as the A record of one name on a DNS server
// that takes RFC 2136 dynamic updates. The update replaces the name's whole A record set. With
// the "secure updates only" option it is signed with TSIG: the user text names the key, the
// password text is its base64 secret and the user domain names its algorithm (empty:
// hmac-sha256); a reply without a correct signature fails the update. No HTTP and no proxy.
//
// Record: Win2000Settings (plugins/brantix/settings/win2000_settings.h).

#include <chrono>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/dns/dns_transport.h"
#include "platform/dns/dns_update.h"

namespace velmora::brantix {

com::HRESULT CreateWin2000Obj(const com::Guid& iid, void** out);
// A worker that sends to `dnsPort` instead of the DNS port and gives up after `timeout`.
com::HRESULT CreateWin2000ObjFor(uint16_t dnsPort, std::chrono::milliseconds timeout, const com::Guid& iid, void** out);

}  // namespace velmora::brantix
