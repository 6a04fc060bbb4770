/*
 * Builds the DnsMadeEasy worker. ReadSettings puts the user, the password, the joined record ids
 * and the address placeholder into a plain http URL template, and sets no extra header. Replies
 * are handled line by line through ParseLineReply, and each line is classified by the first table
 * word it contains. Reset, unlike the ChangeIP and DnsPark workers, also puts the status back.
 */
#include "plugins/update/worker/dnsmadeeasy_obj.h"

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

// Searched in this order, so that "error-record-ip-same" is found before "error".
constexpr provider::ReplyWord kResultWords[] = {
    {"success", kStatusOk},
    {"error-record-ip-same", kStatusOk},
    {"error-auth", kStatusCritical},
    {"error-auth-suspend", kStatusCritical},
    {"error-auth-voided", kStatusCritical},
    {"error-record-invalid", kStatusCritical},
    {"error-record-auth", kStatusCritical},
    {"error-system", kStatusCritical},
    {"error", kStatusError},
};

class DnsMadeEasyObj final : public provider::TemplateProviderObj<IDnsMadeEasyObj, plugins::kDnsMadeEasy> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    DnsMadeEasySettings s;
    // A failed read leaves the earlier template in place.
    if (!ReadDnsMadeEasySettings(record, s)) return false;
    urlTemplate_ = "http://";
    urlTemplate_ += kDnsMadeEasyUpdateHost;
    provider::AppendQueryValue(urlTemplate_, "/servlet/updateip?username=", s.user);
    provider::AppendQueryValue(urlTemplate_, "&password=", s.password);
    urlTemplate_ += "&id=";
    // All ids go into the one id= value, joined by JoinEncoded.
    urlTemplate_ += provider::JoinEncoded(s.ids);
    urlTemplate_ += "&ip=";
    urlTemplate_ += provider::kIpPlaceholder;
    return true;
  }
  int16_t ParseReply(const provider::Reply& reply, std::string& message) const override {
    return DnsMadeEasyReplyParser().Parse(reply.body, message);
  }
  // Back to a fresh worker: no message, status Unknown, no proxy, no template.
  void Reset() override {
    ResetState();
    ClearTemplate();
  }
};

}  // namespace

int16_t DnsMadeEasyReplyParser::Parse(std::string_view body, std::string& errorText) const {
  // Example: a line "error-record-ip-same" meets that entry before the bare "error" and counts as
  // Ok, while a line holding only "error" gives Error.
  return provider::ParseLineReply(
      body, [](std::string_view line) { return provider::ClassifyContainedWord(line, kResultWords); }, errorText);
}

com::HRESULT CreateDnsMadeEasyObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<DnsMadeEasyObj>(iid, out);
}

}  // namespace velmora::update
