/*
 * Builds the DnsPark worker. ReadSettings fixes an https URL template with the joined host names,
 * the address placeholder and the MX options, plus a Basic header from the user and password. Each
 * reply line is classified whole against the result words by ClassifyWhole.
 */
#include "plugins/update/worker/dnspark_obj.h"

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusOk;

// ok and nochange count as success; the other six words are Critical.
constexpr provider::ReplyWord kResultWords[] = {
    {"ok", kStatusOk},          {"nochange", kStatusOk},     {"nofqdn", kStatusCritical},  {"nohost", kStatusCritical},
    {"abuse", kStatusCritical}, {"unauth", kStatusCritical}, {"blocked", kStatusCritical}, {"notdyn", kStatusCritical},
};

class DnsParkObj final : public provider::TemplateProviderObj<IDnsParkObj, plugins::kDnsPark> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    DnsParkSettings s;
    // A failed read keeps the previous template and header.
    if (!ReadDnsParkSettings(record, s)) return false;
    urlTemplate_ = "https://";
    urlTemplate_ += kDnsParkUpdateHost;
    urlTemplate_ += "/api/dynamic/update.php?hostname=";
    urlTemplate_ += provider::JoinEncoded(s.hosts);
    urlTemplate_ += "&myip=";
    urlTemplate_ += provider::kIpPlaceholder;
    // mx is always sent, as ON or OFF, while mxpri is added only when a priority was entered; for
    // example, mx on with priority 10 ends the URL in &mx=ON&mxpri=10.
    urlTemplate_ += s.mx ? "&mx=ON" : "&mx=OFF";
    if (!s.mxPriority.empty()) provider::AppendQueryValue(urlTemplate_, "&mxpri=", s.mxPriority);
    extraHeader_ = provider::BasicAuthorizationHeader(s.user, s.password);
    return true;
  }
  int16_t ParseReply(const provider::Reply& reply, std::string& message) const override {
    return DnsParkReplyParser().Parse(reply.body, message);
  }
  // The message, the proxy, the template and the header go; the status stays.
  void Reset() override {
    ClearMessageAndProxy();
    ClearTemplate();
  }
};

}  // namespace

int16_t DnsParkReplyParser::Parse(std::string_view body, std::string& errorText) const {
  return provider::ParseLineReply(
      body, [](std::string_view line) { return provider::ClassifyWhole(line, kResultWords); }, errorText);
}

com::HRESULT CreateDnsParkObj(const com::Guid& iid, void** out) { return com::CreateComObject<DnsParkObj>(iid, out); }

}  // namespace velmora::update
