/*
 * Implements the RegFish worker. ReadSettings keeps the whole record, and each Update builds the
 * URL with the credentials that the record's authentication type calls for. For any non-empty
 * reply, the host and the whole body are written to the message. The result code between the first
 * two "|" characters then decides the status.
 */
#include "plugins/update/worker/regfish_obj.h"

#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using provider::AppendQueryValue;

// Result codes are compared whole: 100 and 101 are OK, 401 to 415 are Critical, and any other code
// falls to Unknown through value_or.
constexpr provider::ReplyWord kResultCodes[] = {
    {"100", kStatusOk},       {"101", kStatusOk},       {"401", kStatusCritical}, {"402", kStatusCritical},
    {"403", kStatusCritical}, {"404", kStatusCritical}, {"405", kStatusCritical}, {"406", kStatusCritical},
    {"407", kStatusCritical}, {"408", kStatusCritical}, {"409", kStatusCritical}, {"410", kStatusCritical},
    {"411", kStatusCritical}, {"412", kStatusCritical}, {"413", kStatusCritical}, {"414", kStatusCritical},
    {"415", kStatusCritical},
};

class RegFishObj final : public provider::ProviderObj<IRegFishObj, plugins::kRegFish> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    RegFishSettings settings;
    if (!ReadRegFishSettings(record, settings)) return false;
    settings_ = std::move(settings);
    return true;
  }

  com::HRESULT Update(const std::string& address) override {
    std::string url(provider::UpdateScheme(settings_.https));
    url += kRegFishUpdateHost;
    url += "/dyndns/2/";
    // An account without a known authentication type sends no credentials, and the query then
    // starts with "&forcehost=": the provider's answer tells the administrator.
    if (settings_.authentication == kRegFishStandard || settings_.authentication == kRegFishSecure) {
      AppendQueryValue(url, "?fqdn=", settings_.host);
      AppendQueryValue(url, "&ipv4=", address);
    }
    if (settings_.authentication == kRegFishStandard) {
      AppendQueryValue(url, "&authtype=standard&username=", settings_.user);
      AppendQueryValue(url, "&password=", settings_.password);
    } else if (settings_.authentication == kRegFishSecure) {
      AppendQueryValue(url, "&authtype=secure&token=", settings_.token);
    }
    // Both flags are always sent, as 1 or 0, whatever the authentication type.
    url += settings_.forceHost ? "&forcehost=1" : "&forcehost=0";
    url += settings_.mxGeneration ? "&MXgen=1" : "&MXgen=0";
    return Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      return RegFishReplyParser().Parse(reply.body, settings_.host, message);
    });
  }

 private:
  // The record as read; Update takes the host, credentials and flags from it on every call.
  RegFishSettings settings_;
};

}  // namespace

int16_t RegFishReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  // An empty body is an Error, with nothing written to the message.
  if (body.empty()) return kStatusError;
  provider::AppendHostEntry(errorText, host, body);
  // For "ok|100|done" the first "|" is at 2 and the second at 6, so the field taken is substr(3,
  // 3) = "100", which is OK. A body with fewer than two "|" is Unknown.
  const size_t first = body.find('|');
  if (first == std::string_view::npos) return kStatusUnknown;
  const size_t second = body.find('|', first + 1);
  if (second == std::string_view::npos) return kStatusUnknown;
  return provider::ClassifyWhole(body.substr(first + 1, second - first - 1), kResultCodes).value_or(kStatusUnknown);
}

com::HRESULT CreateRegFishObj(const com::Guid& iid, void** out) { return com::CreateComObject<RegFishObj>(iid, out); }

}  // namespace velmora::update
