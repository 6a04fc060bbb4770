/*
 * Builds DNS queries with ldns and runs one exchange: Exchange gives the message a random id,
 * signs it with the TSIG key when one is given, encodes it, hands the bytes to ExchangeUdp, parses
 * the answer and, when signed, verifies the reply against the query's MAC. SignatureFailure turns
 * a failed verification into the TSIG error or response code the server sent, and ResponseCodeName
 * and ResponseStatus map response codes to text and to codes above 9000.
 */
#include "platform/dns/dns_message.h"

#include <cstdlib>
#include <span>
#include <vector>

namespace velmora::dns {

namespace {

// Passed to ldns_pkt_tsig_sign as the signature's allowed clock difference.
constexpr uint16_t kFudgeSeconds = 300;  // the time difference a signature tolerates

// TSIG error codes a server puts into its reply's signature record.
constexpr uint16_t kTsigBadSig = 16;
// With the base these give 9016, 9017 and 9018; 9016 is the same value as kBadSignature.
constexpr uint16_t kTsigBadKey = 17;
constexpr uint16_t kTsigBadTime = 18;
// Field indices in the TSIG record's data as used below: 5 is read as the error, 3 as the MAC.
constexpr size_t kTsigErrorField = 5;
constexpr size_t kTsigMacField = 3;

// Releases the wire buffer that ldns_pkt2wire fills, with std::free.
struct WireFree {
  void operator()(uint8_t* wire) const { std::free(wire); }
};

// The status of a signed query whose reply carries no correct signature.
Status SignatureFailure(const ldns_pkt& reply) {
  // No TSIG record, no error field or a field not 2 bytes long leaves the code 0, so the response
  // code is checked next.
  const ldns_rr* tsig = ldns_pkt_tsig(&reply);
  const ldns_rdf* error = tsig != nullptr ? ldns_rr_rdf(tsig, kTsigErrorField) : nullptr;
  const uint16_t code = error != nullptr && ldns_rdf_size(error) == 2 ? ldns_rdf2native_int16(error) : 0;
  switch (code) {
    case kTsigBadSig:
      // BADSIG, for example, becomes 9000 + 16 = 9016.
      return {kResponseCodeBase + code, "the server refused the signature (BADSIG: wrong secret or algorithm)"};
    case kTsigBadKey:
      return {kResponseCodeBase + code, "the server does not know the key (BADKEY)"};
    case kTsigBadTime:
      return {kResponseCodeBase + code, "the server refused the signature's time (BADTIME: the clocks differ)"};
    default:
      break;
  }
  // REFUSED, code 5, gives 9005.
  const int rcode = ldns_pkt_get_rcode(&reply);
  if (rcode != LDNS_RCODE_NOERROR) {
    return {kResponseCodeBase + rcode, "the server refused the signed message (" + ResponseCodeName(rcode) + ")"};
  }
  // The reply says NOERROR and no TSIG error, yet its signature did not verify.
  return {kBadSignature, "the reply is not correctly signed"};
}

}  // namespace

Rdf MakeName(const std::string& text) {
  // Empty text gives null before ldns sees it.
  if (text.empty()) return nullptr;
  ldns_rdf* name = nullptr;
  if (ldns_str2rdf_dname(&name, text.c_str()) != LDNS_STATUS_OK) return nullptr;
  return Rdf(name);
}

Packet MakeQuery(const std::string& name, ldns_rr_type type) {
  Rdf owner = MakeName(name);
  if (!owner) return nullptr;
  Packet query(ldns_pkt_query_new(owner.get(), type, LDNS_RR_CLASS_IN, 0));
  // Only a made query takes the name; otherwise the Rdf still frees it on return.
  if (query) owner.release();  // the query owns it now
  return query;
}

Status Exchange(const Server& server, ldns_pkt& message, const TsigKey* key,
                std::chrono::steady_clock::time_point deadline, Packet& reply) {
  // The id is set before signing so the MAC covers the id that is sent.
  ldns_pkt_set_random_id(&message);
  std::string algorithm;
  if (key != nullptr) {
    // An algorithm with no name gives an empty string here.
    algorithm = TsigAlgorithmName(key->algorithm).value_or("");
    if (ldns_pkt_tsig_sign(&message, key->name.c_str(), key->secret.c_str(), kFudgeSeconds, algorithm.c_str(),
                           nullptr) != LDNS_STATUS_OK) {
      return {kInvalidSecret, "the message cannot be signed with the key"};
    }
  }
  uint8_t* wireBytes = nullptr;
  size_t wireSize = 0;
  if (ldns_pkt2wire(&wireBytes, &message, &wireSize) != LDNS_STATUS_OK) {
    return {kBadPacket, "the message cannot be encoded"};
  }
  // Owns the encoded bytes so they are freed on every return below.
  const std::unique_ptr<uint8_t, WireFree> wire(wireBytes);
  std::vector<uint8_t> answer;
  Status status = ExchangeUdp(server, std::span<const uint8_t>(wire.get(), wireSize), deadline, answer);
  if (!status.ok()) return status;

  ldns_pkt* parsed = nullptr;
  if (ldns_wire2pkt(&parsed, answer.data(), answer.size()) != LDNS_STATUS_OK) {
    return {kBadPacket, "the reply from " + server.ToString() + " is no DNS message"};
  }
  // The reply is kept before verification so SignatureFailure and the caller can read it even when
  // the signature fails.
  reply.reset(parsed);
  if (key != nullptr) {
    // The reply's signature is checked against the MAC of the signed query.
    const ldns_rr* queryTsig = ldns_pkt_tsig(&message);
    const ldns_rdf* queryMac = queryTsig != nullptr ? ldns_rr_rdf(queryTsig, kTsigMacField) : nullptr;
    if (!ldns_pkt_tsig_verify(reply.get(), answer.data(), answer.size(), key->name.c_str(), key->secret.c_str(),
                              queryMac)) {
      return SignatureFailure(*reply);
    }
  }
  return {};
}

std::string ResponseCodeName(int code) {
  // A code missing from the ldns table comes back as its number, e.g. "23".
  const ldns_lookup_table* entry = ldns_lookup_by_id(ldns_rcodes, code);
  return entry != nullptr ? entry->name : std::to_string(code);
}

Status ResponseStatus(const ldns_pkt& reply, const std::string& what) {
  const int rcode = ldns_pkt_get_rcode(&reply);
  // Only NOERROR is ok; NXDOMAIN, for example, gives 9003.
  if (rcode == LDNS_RCODE_NOERROR) return {};
  return {kResponseCodeBase + rcode, what + " (" + ResponseCodeName(rcode) + ")"};
}

}  // namespace velmora::dns
