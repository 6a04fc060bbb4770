/*
 * Sends a WorldWideDNS update as an HTTP GET and turns the reply into a status and message. Update
 * fills the URL template from the settings record and the address, then hands it to Exchange from
 * the RecordProviderObj base. Exchange's callback passes the reply body to WWDNSReplyParser. The
 * parser matches each complete line against kReplyCodes and combines the statuses of the matched
 * codes.
 */
#include "plugins/solvane/worker/wwdns_obj.h"

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// `word` is compared with a whole reply line, not a prefix.
struct ReplyCode {
  std::string_view word;  // the code
  std::string_view message;
  int16_t status;
};

// The 21x codes map to Ok and the 4xx codes to Critical. Codes not in this table are ignored by
// the parser.
constexpr ReplyCode kReplyCodes[] = {
    {"211", "Name server #1 was updated and accepted your update", kStatusOk},
    {"212", "Name server #2 was updated and accepted your update", kStatusOk},
    {"213", "Name server #3 was updated and accepted your update", kStatusOk},
    {"401", "Login ID you supplied is SUSPENDED, you need to renew your account", kStatusCritical},
    {"403", "Login ID and/or Password you supplied is not on file or does not match", kStatusCritical},
    {"405", "Domain name supplied is not in your account", kStatusCritical},
    {"407", "You have exceeded the 20 entry limit in the zone file. Zone was reloaded anyway", kStatusCritical},
    {"411", "Name server #1 kicked an error on reload, contact support", kStatusCritical},
    {"412", "Name server #2 kicked an error on reload, contact support", kStatusCritical},
    {"413", "Name server #3 kicked an error on reload, contact support", kStatusCritical},
};

class WWDNSObj final : public provider::RecordProviderObj<IWWDNSObj, plugins::kWWDNS, WwdnsSettings> {
 protected:
  // kIpPlaceholder takes the address. The other placeholders take the user, password, domain,
  // subdomain and record type from the loaded settings_.
  com::HRESULT Update(const std::string& address) override {
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kWwdnsUpdateHost) +
            "/api_dns_modify_dynamic.asp?NAME=###NAME###&PASSWORD=###PASS###&DOMAIN=###DOM###&S=###SDOM###"
            "&T=###TYPE###&D=###IP###",
        {{provider::kIpPlaceholder, address},
         {"###NAME###", settings_.user},
         {"###PASS###", settings_.password},
         {"###DOM###", settings_.domain},
         {"###SDOM###", settings_.subdomain},
         {"###TYPE###", settings_.recordType}});
    // The value the callback returns becomes the update's status, and `message` receives the
    // joined code texts.
    return Exchange(url, {}, [](const provider::Reply& reply, std::string& message) {
      return WWDNSReplyParser().Parse(reply.body, message);
    });
  }
};

}  // namespace

int16_t WWDNSReplyParser::Parse(std::string_view body, std::string& errorText) const {
  // A body with no bytes at all is an Error, not Unknown.
  if (body.empty()) return kStatusError;
  // A body with lines but no known code stays Unknown, and errorText is left untouched. When the
  // body holds no '\n', rfind returns npos and npos + 1 wraps to 0, so nothing is read. For
  // "211\n212", only "211" counts.
  int16_t status = kStatusUnknown;
  bool first = true;
  // Only ended lines count: the text behind the last line feed may be cut short.
  for (const std::string_view line : provider::ReplyLines(body.substr(0, body.rfind('\n') + 1))) {
    const ReplyCode* code = nullptr;
    for (const auto& entry : kReplyCodes) {
      // Only an exact match counts, so "211 done" matches no entry.
      if (entry.word == line) code = &entry;
    }
    if (code == nullptr) continue;
    // errorText is appended to, not cleared. A line feed separates the messages only from the
    // second match on.
    if (!first) errorText += '\n';
    first = false;
    errorText += code->message;
    // Each match is folded in with WorseStatus. For example, 211 followed by 403 combines Ok with
    // Critical.
    status = provider::WorseStatus(status, code->status);
  }
  return status;
}

// Creates a WWDNSObj and returns it through the requested interface.
com::HRESULT CreateWWDNSObj(const com::Guid& iid, void** out) { return com::CreateComObject<WWDNSObj>(iid, out); }

}  // namespace velmora::solvane
