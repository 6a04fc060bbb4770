/*
 * Turns a ZoneEdit settings record into an update request and reads the per-host reply.
 * ReadSettings keeps the hosts, a Basic authorization header and the offline and park flags.
 * Update builds the dynamic.html URL from that state and passes it with the header to Exchange.
 * The reply body then goes to ZoneEditReplyParser. Update relies on what ReadSettings left, so a
 * record is read before the first update.
 */
#include "plugins/update/worker/zoneedit_obj.h"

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

// Searched in this order: a tag that names SUCCESS is OK even when its text mentions an error.
constexpr provider::ReplyWord kTagWords[] = {{"SUCCESS", kStatusOk}, {"ERROR", kStatusCritical}};

// It is defined in an unnamed namespace, so CreateZoneEditObj is the only way to create one.
class ZoneEditObj final : public provider::ProviderObj<IZoneEditObj, plugins::kZoneEdit> {
 protected:
  // A record that fails to read returns false and leaves the members as they were. A second
  // successful read adds its hosts to those already held, but replaces the header and both flags.
  bool ReadSettings(plugins::SettingsReader& record) override {
    ZoneEditSettings s;
    if (!ReadZoneEditSettings(record, s)) return false;
    hosts_.insert(hosts_.end(), s.hosts.begin(), s.hosts.end());
    authorization_ = provider::BasicAuthorizationHeader(s.user, s.password);
    offline_ = s.offline;
    park_ = s.park;
    return true;
  }

  // The account's hosts all go into one request, as the host parameter. With park_ set, "&park=1"
  // is appended.
  com::HRESULT Update(const std::string& address) override {
    std::string url = "http://";
    url += kZoneEditUpdateHost;
    url += "/auth/dynamic.html?host=";
    url += provider::JoinEncoded(hosts_);
    // When offline_ is set, the request carries provider::kOfflineAddress in place of the address
    // it was given.
    provider::AppendQueryValue(url, "&dnsto=", offline_ ? provider::kOfflineAddress : address);
    if (park_) url += "&park=1";
    // The parser gets hosts_, so the reply's tags can be matched to the hosts that were sent. It
    // returns the status and fills the message.
    return Exchange(url, authorization_, [this](const provider::Reply& reply, std::string& message) {
      return ZoneEditReplyParser().Parse(reply.body, hosts_, message);
    });
  }

 private:
  std::vector<std::string> hosts_;
  std::string authorization_{provider::kEmptyBasicHeader};
  bool offline_ = false;
  bool park_ = false;
};

}  // namespace

// Splits the body into one part per host at each ">". Each tag is then checked for the words in
// kTagWords, in that table's order.
int16_t ZoneEditReplyParser::Parse(std::string_view body, const std::vector<std::string>& hosts,
                                   std::string& errorText) const {
  return provider::ParsePerHostReply(
      body, hosts, provider::PartSeparator{">", true},
      [](std::string_view tag) { return provider::ClassifyContainedWord(tag, kTagWords); }, errorText);
}

// The creation function that kClasses lists under kZoneEditObjClsid.
com::HRESULT CreateZoneEditObj(const com::Guid& iid, void** out) { return com::CreateComObject<ZoneEditObj>(iid, out); }

}  // namespace velmora::update
