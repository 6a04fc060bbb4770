/*
 * Builds the ChangeIP worker. Reading the record turns the settings into an update URL template
 * that holds the address placeholder, plus a Basic authorization header; both are kept in the base
 * class's urlTemplate_ and extraHeader_. Replies go through ChangeIPReplyParser, which reads only
 * the <ResultText> element.
 */
#include "plugins/update/worker/changeip_obj.h"

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// Any result text other than these two OK words and two critical ones gives Unknown.
constexpr provider::ReplyWord kResultTexts[] = {
    {"Successful Update!", kStatusOk},
    {"Wait", kStatusOk},
    {"blacklisted", kStatusCritical},
    {"locked", kStatusCritical},
};

constexpr std::string_view kResultOpen = "<ResultText>";
constexpr std::string_view kResultClose = "</ResultText>";

class ChangeIPObj final : public provider::TemplateProviderObj<IChangeIPObj, plugins::kChangeIP> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    ChangeIPSettings s;
    // On failure no member is touched, so an earlier template and header stay in place.
    if (!ReadChangeIPSettings(record, s)) return false;
    urlTemplate_ = provider::UpdateScheme(s.https);
    urlTemplate_ += kChangeIPUpdateHost;
    urlTemplate_ += "/nic/update?myip=";
    urlTemplate_ += provider::kIpPlaceholder;
    // The host mode picks the query key: name mode sends hostname=, set mode sends set=, and any
    // other mode sends no host. Example: name mode, host "a.example", offline off gives the
    // scheme, then nic.changeip.com/nic/update?myip=, the placeholder,
    // &hostname=a.example&offline=NO.
    if (s.hostMode == kChangeIPHostName) provider::AppendQueryValue(urlTemplate_, "&hostname=", s.host);
    if (s.hostMode == kChangeIPHostSet) provider::AppendQueryValue(urlTemplate_, "&set=", s.host);
    urlTemplate_ += s.offline ? "&offline=YES" : "&offline=NO";
    extraHeader_ = provider::BasicAuthorizationHeader(s.user, s.password);
    return true;
  }
  int16_t ParseReply(const provider::Reply& reply, std::string& message) const override {
    return ChangeIPReplyParser().Parse(reply.body, message);
  }
  // The message and the proxy go; the status, the template and the header stay.
  void Reset() override { ClearMessageAndProxy(); }
};

}  // namespace

int16_t ChangeIPReplyParser::Parse(std::string_view body, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  const size_t open = body.find(kResultOpen);
  if (open == std::string_view::npos) return kStatusUnknown;
  // The close tag is searched for only after the open tag, so a close tag earlier in the body is
  // never taken.
  const size_t begin = open + kResultOpen.size();
  const size_t close = body.find(kResultClose, begin);
  if (close == std::string_view::npos) return kStatusUnknown;
  const provider::ReplyWord* result = provider::FindWhole(body.substr(begin, close - begin), kResultTexts);
  if (result == nullptr) return kStatusUnknown;
  // The word is appended, not assigned; for example <ResultText>locked</ResultText> adds "locked"
  // and returns Critical.
  errorText += result->word;
  return result->status;
}

com::HRESULT CreateChangeIPObj(const com::Guid& iid, void** out) { return com::CreateComObject<ChangeIPObj>(iid, out); }

}  // namespace velmora::update
