/*
 * Updates DipDNS hosts: the worker builds one GET URL holding the account key, every configured
 * host and the address, and sends it through Exchange. DipDNSReplyParser then judges the reply by
 * whether it reports as many updated hosts as the settings list. The parser adds to the message it
 * is given and returns a status.
 */
#include "plugins/brantix/worker/dipdns_obj.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

class DipDNSObj final : public provider::RecordProviderObj<IDipDNSObj, plugins::kDipDNS, DipDnsSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    // FillTemplate fills the address and the key. The host placeholder is left for Substitute,
    // which takes the whole list of trimmed hosts.
    std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kDipDnsUpdateHost) + "/dynamic/upd.php?key=###KEY###&host=###HOST###&ip=###IP###",
        {{provider::kIpPlaceholder, address}, {"###KEY###", settings_.key}});
    url = provider::Substitute(url, provider::kHostPlaceholder, provider::TrimmedEach(settings_.hosts));
    return Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      // The expected count is the number of hosts in the settings.
      return DipDNSReplyParser().Parse(reply.body, settings_.hosts.size(), message);
    });
  }
};

}  // namespace

// With hostCount 3 the text sought is "Updated 3 hostnames"; with 1 it is "Updated 1 hostname".
// The count check comes first, so a reply that also contains "Error Occurred" still counts as OK.
// An empty body returns Error and adds no text.
int16_t DipDNSReplyParser::Parse(std::string_view body, size_t hostCount, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  const std::string expected =
      hostCount == 1 ? std::string("Updated 1 hostname") : "Updated " + std::to_string(hostCount) + " hostnames";
  if (body.find(expected) != std::string_view::npos) {
    errorText += expected;
    return kStatusOk;
  }
  if (body.find("Error Occurred") != std::string_view::npos) {
    errorText += kDipDnsErrorMessage;
    return kStatusCritical;
  }
  errorText += kDipDnsUnknownMessage;
  return kStatusUnknown;
}

com::HRESULT CreateDipDNSObj(const com::Guid& iid, void** out) { return com::CreateComObject<DipDNSObj>(iid, out); }

}  // namespace velmora::brantix
