/*
 * Sends one EuroDynDns update for all configured hosts at once and grades the reply line by line.
 * Update trims each host and puts the address, then the comma-joined hosts, into the URL. It sends
 * the URL with a Basic authorization header built from user and password. The reply callback
 * passes the body and the same trimmed hosts to EuroDynDnsReplyParser, which hands them on to the
 * shared line-per-host parser with the DynDNS return words.
 */
#include "plugins/brantix/worker/eurodyndns_obj.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"

namespace velmora::brantix {

namespace {

class EuroDynDnsObj final
    : public provider::RecordProviderObj<IEuroDynDnsObj, plugins::kEuroDynDns, EuroDynDnsSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    const std::vector<std::string> hosts = provider::TrimmedEach(settings_.hosts);
    std::string url = provider::Substitute(
        std::string("http://") + std::string(kEuroDynDnsUpdateHost) + "/update/?hostname=###HOST###&myip=###IP###",
        provider::kIpPlaceholder, address);
    url = provider::Substitute(url, provider::kHostPlaceholder, hosts);
    return Exchange(url, provider::BasicAuthorizationHeader(settings_.user, settings_.password),
                    [&hosts](const provider::Reply& reply, std::string& message) {
                      return EuroDynDnsReplyParser().Parse(reply.body, hosts, message);
                    });
  }
};

}  // namespace

int16_t EuroDynDnsReplyParser::Parse(std::string_view body, const std::vector<std::string>& hosts,
                                     std::string& errorText) const {
  // The hosts are trimmed again here, so callers passing untrimmed hosts still get bare names as
  // labels.
  return provider::ParseLinePerHostReply(body, provider::TrimmedEach(hosts), provider::kDynDnsReturnWords, errorText);
}

com::HRESULT CreateEuroDynDnsObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<EuroDynDnsObj>(iid, out);
}

}  // namespace velmora::brantix
