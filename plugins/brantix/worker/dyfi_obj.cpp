/*
 * Updates a list of dy.fi hosts in one request authenticated with Basic credentials. The address
 * is not sent, and a proxy makes the URL name port 8180. DyFiReplyParser hands the reply to
 * ParseLinePerHostReply with the trimmed hosts and kReturnWords, which maps a line's first word to
 * a status.
 */
#include "plugins/brantix/worker/dyfi_obj.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusOk;

// "good" and "nochg" are OK; the other six listed words are Critical.
constexpr provider::ReplyWord kReturnWords[] = {
    {"good", kStatusOk},          {"nochg", kStatusOk},       {"badauth", kStatusCritical},
    {"notfqdn", kStatusCritical}, {"nohost", kStatusCritical}, {"abuse", kStatusCritical},
    {"badip", kStatusCritical},   {"dnserr", kStatusCritical},
};

class DyFi final : public provider::RecordProviderObj<IDyFi, plugins::kDyFi, DyFiSettings> {
 protected:
  com::HRESULT Update(const std::string& /*address*/) override {
    // Trimmed once, so the URL and the parser get the same host names.
    const std::vector<std::string> hosts = provider::TrimmedEach(settings_.hosts);
    std::string url = "http://";
    url += kDyFiUpdateHost;
    if (HasProxy()) {
      url += ':';
      url += kDyFiProxyPort;
    }
    url += provider::Substitute("/nic/update?hostname=###HOST###", provider::kHostPlaceholder, hosts);
    // The offline flag is appended after the hostname list, only when the settings ask for it.
    if (settings_.offline) url += "&offline=yes";
    return Exchange(url, provider::BasicAuthorizationHeader(settings_.user, settings_.password),
                    [&hosts](const provider::Reply& reply, std::string& message) {
                      return DyFiReplyParser().Parse(reply.body, hosts, message);
                    });
  }
};

}  // namespace

int16_t DyFiReplyParser::Parse(std::string_view body, const std::vector<std::string>& hosts,
                               std::string& errorText) const {
  // Trims again, so a caller passing untrimmed hosts gets the same entries; already-trimmed names
  // are unchanged.
  return provider::ParseLinePerHostReply(body, provider::TrimmedEach(hosts), kReturnWords, errorText);
}

com::HRESULT CreateDyFi(const com::Guid& iid, void** out) { return com::CreateComObject<DyFi>(iid, out); }

}  // namespace velmora::brantix
