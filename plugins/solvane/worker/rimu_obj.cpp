/*
 * Builds the Rimuhosting query and reads its single-text reply. RimuObj fills the user, password
 * and address through the template, then substitutes the trimmed host list for the host
 * placeholder in a second step. The test shows two hosts arriving comma-joined. The parser takes
 * the body without trailing white space as the message and grades it by a marker it contains.
 */
#include "plugins/solvane/worker/rimu_obj.h"

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

class RimuObj final : public provider::RecordProviderObj<IRimuObj, plugins::kRimu, RimuSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kRimuUpdateHost) +
            "/dns/dyndns.jsp?j_username=###USERNAME###&j_password=###PASSWORD###&host=###HOST###&myip=###IP###",
        {{provider::kIpPlaceholder, address},
         {provider::kUserNamePlaceholder, settings_.user},
         {provider::kPasswordPlaceholder, settings_.password}});
    url = provider::Substitute(url, provider::kHostPlaceholder, provider::TrimmedEach(settings_.hosts));
    return Exchange(url, {}, [](const provider::Reply& reply, std::string& message) {
      return RimuReplyParser().Parse(reply.body, message);
    });
  }
};

}  // namespace

int16_t RimuReplyParser::Parse(std::string_view body, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  // Only trailing spaces, tabs, CR and LF are cut, and leading white space stays. A body of only
  // white space leaves an empty message and returns Unknown.
  const size_t end = body.find_last_not_of(" \t\r\n");
  const std::string_view text = end == std::string_view::npos ? std::string_view() : body.substr(0, end + 1);
  errorText += text;
  // The check finds the marker anywhere in the text and is case-sensitive, and "OK:" is tested
  // first. So a text holding both markers is OK, and "ok:" is Unknown.
  if (text.find("OK:") != std::string_view::npos) return kStatusOk;
  if (text.find("ERROR:") != std::string_view::npos) return kStatusCritical;
  return kStatusUnknown;
}

com::HRESULT CreateRimuObj(const com::Guid& iid, void** out) { return com::CreateComObject<RimuObj>(iid, out); }

}  // namespace velmora::solvane
