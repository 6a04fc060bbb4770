/*
 * Builds the Dynup update URL from the record's host and password, then reads the reply. Update
 * ignores the address it is given and sends no header. Exchange accepts only HTTP status 200. The
 * reply callback hands the body and the host to DynupReplyParser, which reports the body under the
 * host and picks the status from texts found in it.
 */
#include "plugins/brantix/worker/dynup_obj.h"

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"

namespace velmora::brantix {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

constexpr int kHttpOk = 200;

class DynupObj final : public provider::RecordProviderObj<IDynupObj, plugins::kDynup, DynupSettings> {
 protected:
  com::HRESULT Update(const std::string& /*address*/) override {
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kDynupUpdateHost) +
            "/update/java.php3?hostname=###HOST###&password=###PASSWORD###",
        {{provider::kHostPlaceholder, settings_.host}, {provider::kPasswordPlaceholder, settings_.password}});
    return Exchange(
        url, {},
        [this](const provider::Reply& reply, std::string& message) {
          return DynupReplyParser().Parse(reply.body, settings_.host, message);
        },
        kHttpOk);
  }
};

}  // namespace

int16_t DynupReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  // An empty body returns before anything is added to the message.
  if (body.empty()) return kStatusError;
  provider::AppendHostEntry(errorText, host, body);
  // This is tested before the success text, so a body holding both texts is Critical. Both
  // searches are case-sensitive substring matches.
  if (body.find("Password Incorrect") != std::string_view::npos) return kStatusCritical;
  if (body.find("Update complete!") != std::string_view::npos) return kStatusOk;
  return kStatusUnknown;
}

com::HRESULT CreateDynupObj(const com::Guid& iid, void** out) { return com::CreateComObject<DynupObj>(iid, out); }

}  // namespace velmora::brantix
