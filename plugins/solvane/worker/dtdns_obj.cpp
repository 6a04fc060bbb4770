/*
 * Builds the DtDNS update query from the stored host and password and grades the provider's reply
 * page. DtDNSObj fills the URL template with the address, host and password, and hands the reply
 * body to DtDNSReplyParser through Exchange. It also passes the host, so the message names which
 * host the page answered for. The parser copies every non-empty body into the message and returns
 * Critical when any listed refusal sentence appears in it.
 */
#include "plugins/solvane/worker/dtdns_obj.h"

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;

// Each sentence must appear whole and with the same case, and their order does not matter, since
// any match returns Critical. A shorter text such as "Bad password" matches none of them and is
// OK.
constexpr std::string_view kErrorSentences[] = {
    "No hostname to update was supplied.",     "No password was supplied.",
    "The hostname you supplied is not valid.", "The password you supplied is not valid.",
    "This account has not yet been activated.", "Administration has disabled this account.",
    "IP field cannot be blank.",               "Illegal character in IP.",
};

class DtDNSObj final : public provider::RecordProviderObj<IDtDNSObj, plugins::kDtDNS, DtDnsSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kDtDnsUpdateHost) +
            "/api/autodns.cfm?id=###HOST###&pw=###PASS###&ip=###IP###&client=Velmora",
        {{provider::kIpPlaceholder, address},
         {provider::kHostPlaceholder, settings_.host},
         {"###PASS###", settings_.password}});
    return Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      return DtDNSReplyParser().Parse(reply.body, settings_.host, message);
    });
  }
};

}  // namespace

int16_t DtDNSReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  // Returning before the message is built keeps an empty body from producing a " host: <>"
  // message.
  if (body.empty()) return kStatusError;
  errorText += ' ';
  errorText += host;
  errorText += ": <";
  errorText += body;
  errorText += '>';
  for (const std::string_view sentence : kErrorSentences) {
    if (body.find(sentence) != std::string_view::npos) return kStatusCritical;
  }
  return kStatusOk;
}

com::HRESULT CreateDtDNSObj(const com::Guid& iid, void** out) { return com::CreateComObject<DtDNSObj>(iid, out); }

}  // namespace velmora::solvane
