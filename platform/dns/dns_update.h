#pragma once
// Publishing an address as a name's A record through an RFC 2136 dynamic update.
//
// The zone that holds the name is asked of the server first (the owner of the SOA record it
// gives for the name). Then one UPDATE message of that zone deletes the name's whole A record
// set and adds the new record, so the name never keeps answering with an older address. With a
// TSIG key both messages are signed, and a reply without a correct signature fails the update.
// The whole exchange has one time-out.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/dns/dns_status.h"
#include "platform/dns/dns_transport.h"
#include "platform/dns/tsig_key.h"

namespace velmora::dns {

inline constexpr std::chrono::milliseconds kUpdateTimeout{10000};

struct ARecord {
  std::string name;
  uint32_t address = 0;  // network byte order
  uint32_t ttl = 0;      // seconds
};

// `key` null sends unsigned messages; otherwise CheckTsigKey(*key) must have passed.
Status ReplaceARecord(const Server& server, const ARecord& record, const TsigKey* key,
                      std::chrono::milliseconds timeout = kUpdateTimeout);

}  // namespace velmora::dns
