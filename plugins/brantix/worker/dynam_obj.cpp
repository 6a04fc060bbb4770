/*
 * Updates one Dynam host: the worker sends host, login, password and address in one GET URL.
 * DynamReplyParser reports the body, without "<br>" tags, after the host. It takes the status from
 * the first kReplyWords entry found in the body, so the table's order, not the position of a word
 * in the body, decides.
 */
#include "plugins/brantix/worker/dynam_obj.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// In this order: the first text that occurs anywhere in the reply decides.
constexpr provider::ReplyWord kReplyWords[] = {
    {"Error", kStatusCritical}, {"Duplicate", kStatusCritical}, {"Update", kStatusOk}};

class DynamObj final : public provider::RecordProviderObj<IDynamObj, plugins::kDynam, DynamSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kDynamUpdateHost) +
            "/update.php?host=###HOST###&login=###LOGIN###&pass=###PASSWORD###&rmthost=###IP###",
        {{provider::kIpPlaceholder, address},
         {provider::kHostPlaceholder, settings_.host},
         {"###LOGIN###", settings_.user},
         {provider::kPasswordPlaceholder, settings_.password}});
    return Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      return DynamReplyParser().Parse(reply.body, settings_.host, message);
    });
  }
};

}  // namespace

int16_t DynamReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  // An empty body returns Error and adds no host entry.
  if (body.empty()) return kStatusError;
  provider::AppendHostEntry(errorText, host, provider::ReplaceLiteral(body, "<br>", ""));
  // Words are looked up in the raw body, not in the copy without tags. For example, "Update
  // OK<br>" gives the text "Update OK" and the status OK; a body with none of the words is
  // Unknown.
  return provider::ClassifyContainedWord(body, kReplyWords).value_or(kStatusUnknown);
}

com::HRESULT CreateDynamObj(const com::Guid& iid, void** out) { return com::CreateComObject<DynamObj>(iid, out); }

}  // namespace velmora::brantix
