/*
 * Implements the EasyDNS worker. ReadSettings keeps the record and builds the Basic header once.
 * Each Update then builds the whole plain-http URL from the kept record and, for an affiliate
 * account, appends the registry's affiliate parameter. The exchange's reply body goes to
 * EasyDnsReplyParser together with the host. Without a usable affiliate parameter the update fails
 * as Critical before any request is made.
 */
#include "plugins/update/worker/easydns_obj.h"

#include "platform/registry/registry.h"
#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// Replies are compared whole against the first line, without regard to case; the tests show
// "noerror" taking OK. NOERROR is the only OK entry.
constexpr provider::ReplyWord kReplies[] = {
    {"NOERROR", kStatusOk},         {"TOOSOON", kStatusCritical},       {"NOACCESS", kStatusCritical},
    {"NOSERVICE", kStatusCritical}, {"ILLEGAL INPUT", kStatusCritical},
};

class EasyDnsObj final : public provider::ProviderObj<IEasyDnsObj, plugins::kEasyDns> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    EasyDnsSettings settings;
    if (!ReadEasyDnsSettings(record, settings)) return false;
    // The header is built before settings is moved from, while its user and password are still in
    // it.
    authorization_ = provider::BasicAuthorizationHeader(settings.user, settings.password);
    settings_ = std::move(settings);
    return true;
  }

  com::HRESULT Update(const std::string& address) override {
    std::string url = "http://";
    url += kEasyDnsUpdateHost;
    provider::AppendQueryValue(url, "/dyn/dyndns.php?hostname=", settings_.host);
    // An offline record sends the fixed offline address instead of the current one; the tests show
    // it as 0.0.0.0.
    provider::AppendQueryValue(url, "&myip=", settings_.offline ? provider::kOfflineAddress : address);
    if (!settings_.rootDomain.empty()) provider::AppendQueryValue(url, "&tld=", settings_.rootDomain);
    if (!settings_.mxHandler.empty()) provider::AppendQueryValue(url, "&mx=", settings_.mxHandler);
    url += settings_.backMx ? "&backmx=YES" : "&backmx=NO";
    url += settings_.wildcard ? "&wildcard=ON" : "&wildcard=OFF";
    if (settings_.affiliate) {
      const std::optional<std::string> parameter = ReadAffiliateParameter();
      if (!parameter) {
        status_ = kStatusCritical;
        errorText_ = kNoAffiliateMessage;
        return com::E_FAIL;
      }
      // The installation's own query text ("key=value"), added as it is kept.
      url += '&';
      url += *parameter;
    }
    return Exchange(url, authorization_, [this](const provider::Reply& reply, std::string& message) {
      return EasyDnsReplyParser().Parse(reply.body, settings_.host, message);
    });
  }

 private:
  EasyDnsSettings settings_;
  // Holds kEmptyBasicHeader until a record is read, so Update can still send a header without one.
  std::string authorization_{provider::kEmptyBasicHeader};
};

}  // namespace

std::optional<std::string> ReadAffiliateParameter() {
  registry::Key key;
  if (!registry::Key::Open(registry::HiveId::LocalMachine, AffiliateKey(), key).ok()) return std::nullopt;
  std::string parameter;
  if (!key.GetString(kAffiliateValue, parameter).ok()) return std::nullopt;
  // An empty value, or one over 127 characters, counts as missing. The tests write exactly 127
  // characters, which is taken, and 128, which is refused.
  if (parameter.empty() || parameter.size() > kMaxAffiliateLength) return std::nullopt;
  return parameter;
}

int16_t EasyDnsReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  // The host entry is written before the line is matched, so an unknown reply still leaves "host
  // ::\t" in the message.
  provider::AppendHostEntry(errorText, host, {});
  const std::string_view line = provider::FirstLine(body);
  const provider::ReplyWord* reply = provider::FindWhole(line, kReplies);
  if (reply == nullptr) return kStatusUnknown;
  errorText += line;
  return reply->status;
}

com::HRESULT CreateEasyDnsObj(const com::Guid& iid, void** out) { return com::CreateComObject<EasyDnsObj>(iid, out); }

}  // namespace velmora::update
