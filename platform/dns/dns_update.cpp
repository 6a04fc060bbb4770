#include "platform/dns/dns_update.h"

#include "platform/dns/dns_message.h"

namespace velmora::dns {

namespace {

using Clock = std::chrono::steady_clock;

struct RrFree {
  void operator()(ldns_rr* rr) const { ldns_rr_free(rr); }
};
using Rr = std::unique_ptr<ldns_rr, RrFree>;

struct RrListFree {
  void operator()(ldns_rr_list* list) const { ldns_rr_list_deep_free(list); }
};
using RrList = std::unique_ptr<ldns_rr_list, RrListFree>;

// The owner of the first SOA record in `list`; null when there is none.
const ldns_rdf* SoaOwner(const ldns_rr_list* list) {
  for (size_t i = 0; i < ldns_rr_list_rr_count(list); ++i) {
    const ldns_rr* rr = ldns_rr_list_rr(list, i);
    if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_SOA) return ldns_rr_owner(rr);
  }
  return nullptr;
}

// The zone that holds `name` on the server: the owner of the SOA record the server gives for it,
// in the answer when the name is the zone's apex, else in the authority section.
Status FindZone(const Server& server, const std::string& name, const TsigKey* key, Clock::time_point deadline,
                Rdf& zone) {
  Packet query = MakeQuery(name, LDNS_RR_TYPE_SOA);
  if (!query) return {kInvalidName, "\"" + name + "\" is no DNS name"};
  Packet reply;
  Status status = Exchange(server, *query, key, deadline, reply);
  if (!status.ok()) return status;
  const int rcode = ldns_pkt_get_rcode(reply.get());
  if (rcode != LDNS_RCODE_NOERROR && rcode != LDNS_RCODE_NXDOMAIN) {
    return ResponseStatus(*reply, "the server refused to name the zone of " + name);
  }
  const ldns_rdf* owner = SoaOwner(ldns_pkt_answer(reply.get()));
  if (owner == nullptr) owner = SoaOwner(ldns_pkt_authority(reply.get()));
  if (owner == nullptr) return {kNotAuthoritative, "the server holds no zone for " + name};
  zone.reset(ldns_rdf_clone(owner));
  return {};
}

// An update record of `name` and type A: the whole A set to delete (class ANY, no data) or the
// record to add.
Rr ARecordRr(const ldns_rdf& name, ldns_rr_class rrClass, uint32_t ttl, const uint32_t* address) {
  Rr rr(ldns_rr_new());
  if (!rr) return nullptr;
  ldns_rr_set_owner(rr.get(), ldns_rdf_clone(&name));
  ldns_rr_set_type(rr.get(), LDNS_RR_TYPE_A);
  ldns_rr_set_class(rr.get(), rrClass);
  ldns_rr_set_ttl(rr.get(), ttl);
  if (address != nullptr) {
    ldns_rdf* data = ldns_rdf_new_frm_data(LDNS_RDF_TYPE_A, sizeof *address, address);
    if (data == nullptr || !ldns_rr_push_rdf(rr.get(), data)) {
      ldns_rdf_deep_free(data);
      return nullptr;
    }
  }
  return rr;
}

// The UPDATE message of `zone`: delete the A set of the record's name, add the record.
Packet MakeUpdate(const ldns_rdf& zone, const ARecord& record) {
  Rdf name = MakeName(record.name);
  if (!name) return nullptr;
  Rr remove = ARecordRr(*name, LDNS_RR_CLASS_ANY, 0, nullptr);
  Rr add = ARecordRr(*name, LDNS_RR_CLASS_IN, record.ttl, &record.address);
  RrList updates(ldns_rr_list_new());
  if (!remove || !add || !updates || !ldns_rr_list_push_rr(updates.get(), remove.get())) return nullptr;
  remove.release();
  if (!ldns_rr_list_push_rr(updates.get(), add.get())) return nullptr;
  add.release();
  Rdf zoneName(ldns_rdf_clone(&zone));
  Packet update(ldns_update_pkt_new(zoneName.get(), LDNS_RR_CLASS_IN, nullptr, updates.get(), nullptr));
  if (!update) return nullptr;
  zoneName.release();  // the message owns it now; it copied the updates
  ldns_pkt_set_rd(update.get(), false);
  return update;
}

}  // namespace

Status ReplaceARecord(const Server& server, const ARecord& record, const TsigKey* key,
                      std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Status status = [&]() -> Status {
    Rdf zone;
    if (Status found = FindZone(server, record.name, key, deadline, zone); !found.ok()) return found;
    Packet update = MakeUpdate(*zone, record);
    if (!update) return {kInvalidName, "no update message can be made for \"" + record.name + "\""};
    Packet reply;
    if (Status sent = Exchange(server, *update, key, deadline, reply); !sent.ok()) return sent;
    return ResponseStatus(*reply, "the server refused the update");
  }();
  if (status.code == kTimeout) {
    const auto ms = timeout.count();
    status.text = "no answer from " + server.ToString() + " within " +
                  (ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms");
  }
  return status;
}

}  // namespace velmora::dns
