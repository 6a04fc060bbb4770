/*
 * Builds the DynDns update URL template and reads DynDns replies for the three workers, which are
 * template instances declared in the header and created here through CreateComObject. Hosts and
 * flags are fixed into the template when the record is read, and only the IP placeholder is left
 * for update time.
 */
#include "plugins/update/worker/dyndns_obj.h"

#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/url_template.h"

namespace velmora::update {

namespace {

// Gives the value of the URL's "system=" key. An enum value outside the three cases returns an
// empty view, and the key is then sent with no value.
std::string_view SystemName(DynDnsSystem system) {
  switch (system) {
    case DynDnsSystem::Custom: return "custom";
    case DynDnsSystem::Static: return "statdns";
    case DynDnsSystem::Dynamic: return "dyndns";
  }
  return {};
}

}  // namespace

std::string DynDnsUrlTemplate(DynDnsSystem system, const DynDnsSettings& settings) {
  std::string url(provider::UpdateScheme(settings.https));
  url += kDynDnsUpdateHost;
  url += "/nic/update?system=";
  url += SystemName(system);
  url += "&hostname=";
  url += provider::JoinEncoded(settings.hosts);
  url += "&myip=";
  url += provider::kIpPlaceholder;
  // Only systems that DynDnsHasMailExchanger accepts send the back-MX and wildcard keys, and the
  // mx key only when the record names an exchanger.
  if (DynDnsHasMailExchanger(system)) {
    if (!settings.mailExchanger.empty()) provider::AppendQueryValue(url, "&mx=", settings.mailExchanger);
    url += settings.backMx ? "&backmx=YES" : "&backmx=NO";
    url += settings.wildcard ? "&wildcard=ON" : "&wildcard=OFF";
  }
  if (DynDnsHasOffline(system)) url += settings.offline ? "&offline=YES" : "&offline=NO";
  return url;
}

int16_t DynDnsReplyParser::Parse(std::string_view body, std::string& errorText) const {
  return provider::ParseLineReply(
      body,
      [](std::string_view line) { return provider::ClassifyFirstWord(line, provider::kDynDnsReturnWords); },
      errorText);
}

com::HRESULT CreateDynDnsCustomObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<DynDnsCustomObj>(iid, out);
}
com::HRESULT CreateDynDnsStaticObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<DynDnsStaticObj>(iid, out);
}
com::HRESULT CreateDynDnsDynamicObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<DynDnsDynamicObj>(iid, out);
}

}  // namespace velmora::update
