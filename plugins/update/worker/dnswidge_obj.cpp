/*
 * Wires DnsWidge into the shared IdListObj worker. The provider description supplies the update
 * host, the "/dynupd" path and the "&ids=" key for the joined id list, and says the record has no
 * TTL. The reply parser matches each reply line against the result words below, pairing the lines
 * with the record ids in id-list order. CreateDnsWidge hands out that worker through
 * CreateComObject.
 */
#include "plugins/update/worker/dnswidge_obj.h"

#include "plugins/update/update_classes.h"
#include "plugins/update/worker/id_list_obj.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusOk;

// The words a reply line is classified by: only "success" is OK, while the refusal and failure
// words are both Critical.
constexpr provider::ReplyWord kResultWords[] = {
    {"success", kStatusOk}, {"not_authorized", kStatusCritical}, {"failure", kStatusCritical}};

struct DnsWidgeProvider {
  static constexpr std::string_view kUpdateHost = kDnsWidgeUpdateHost;
  static constexpr std::string_view kPath = "/dynupd";
  static constexpr std::string_view kIdsKey = "&ids=";
  static constexpr bool kHasTtl = false;
  using ReplyParser = DnsWidgeReplyParser;
};

using DnsWidgeObj = IdListObj<IDnsWidge, plugins::kDnsWidge, DnsWidgeProvider>;

}  // namespace

int16_t DnsWidgeReplyParser::Parse(std::string_view body, const std::vector<std::string>& ids,
                                   std::string& errorText) const {
  // The ids are passed so that each reply line can be reported against its own record id.
  return provider::ParseLinePerHostReply(body, ids, kResultWords, errorText);
}

com::HRESULT CreateDnsWidge(const com::Guid& iid, void** out) { return com::CreateComObject<DnsWidgeObj>(iid, out); }

}  // namespace velmora::update
