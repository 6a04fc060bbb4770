/*
 * Wires Sitelutions into the shared IdListObj worker with the "/dnsup" path and the singular
 * "&id=" key. It reads a TTL from the record, so a non-empty TTL adds "&ttl=" to the query.
 * CreateSitelutionsObj creates that worker through CreateComObject.
 */
#include "plugins/update/worker/sitelutions_obj.h"

#include "plugins/update/update_classes.h"
#include "plugins/update/worker/id_list_obj.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusOk;

// The same shape as DnsWidge's table, with "noauth" as the refusal word; only "success" is OK.
constexpr provider::ReplyWord kResultWords[] = {
    {"success", kStatusOk}, {"noauth", kStatusCritical}, {"failure", kStatusCritical}};

struct SitelutionsProvider {
  static constexpr std::string_view kUpdateHost = kSitelutionsUpdateHost;
  static constexpr std::string_view kPath = "/dnsup";
  static constexpr std::string_view kIdsKey = "&id=";
  static constexpr bool kHasTtl = true;
  using ReplyParser = SitelutionsReplyParser;
};

using SitelutionsObj = IdListObj<ISitelutionsObj, plugins::kSitelutions, SitelutionsProvider>;

}  // namespace

int16_t SitelutionsReplyParser::Parse(std::string_view body, const std::vector<std::string>& ids,
                                      std::string& errorText) const {
  return provider::ParseLinePerHostReply(body, ids, kResultWords, errorText);
}

com::HRESULT CreateSitelutionsObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<SitelutionsObj>(iid, out);
}

}  // namespace velmora::update
