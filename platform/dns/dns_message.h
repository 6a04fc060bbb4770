#pragma once
// DNS messages built and read with ldns, and one exchange of a message with a server: signed
// with a TSIG key when one is given, in which case the reply counts only when it carries a
// correct signature over the query's.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dns/dns_status.h"
#include "platform/dns/dns_transport.h"
#include "platform/dns/ldns_include.h"
#include "platform/dns/tsig_key.h"

namespace velmora::dns {

struct PacketFree {
  void operator()(ldns_pkt* packet) const { ldns_pkt_free(packet); }
};
using Packet = std::unique_ptr<ldns_pkt, PacketFree>;

struct RdfFree {
  void operator()(ldns_rdf* rdf) const { ldns_rdf_deep_free(rdf); }
};
using Rdf = std::unique_ptr<ldns_rdf, RdfFree>;

// The name as a DNS name (absolute whether or not it ends with "."); null when it is none.
Rdf MakeName(const std::string& text);

// A query of class IN without recursion; null when `name` is no DNS name.
Packet MakeQuery(const std::string& name, ldns_rr_type type);

// Gives `message` a fresh id, signs it with `key` (when not null; CheckTsigKey must have passed),
// sends it and parses the reply. The status is that of the exchange, not the reply's response
// code: a reply that arrives, parses and (when signed) carries a correct signature is ok.
Status Exchange(const Server& server, ldns_pkt& message, const TsigKey* key,
                std::chrono::steady_clock::time_point deadline, Packet& reply);

// "NOERROR", "REFUSED", ... for a response code; the number for one without a name.
std::string ResponseCodeName(int code);

// The status for a reply's response code: ok for NOERROR, else 9000 + the code with `what` and
// the code's name as text.
Status ResponseStatus(const ldns_pkt& reply, const std::string& what);

}  // namespace velmora::dns
