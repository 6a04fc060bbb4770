/*
 * Builds the No-IP update query and turns its per-line "<name>:<code>" reply into one message and
 * one combined status. NoIPObj fills the user, password and address into the template. It then
 * appends the trimmed host and group lists, each only when it is non-empty, so a record with only
 * groups sends no hostname parameter. The parser looks up each line's code in kReplyCodes and
 * folds the code statuses together with WorseStatus.
 */
#include "plugins/solvane/worker/noip_obj.h"

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// One row of the code table: the text shown in place of the code, and the status that code
// contributes.
struct ReplyCode {
  std::string_view word;  // the code
  std::string_view message;
  int16_t status;
};

// FindWhole matches only the whole text after the first colon. So "12" finds only the row "12",
// and " 1" with a leading space finds no row.
constexpr ReplyCode kReplyCodes[] = {
    {"0", "IP address is current, no update performed", kStatusOk},
    {"1", "DNS hostname update successful", kStatusOk},
    {"2", "Hostname supplied does not exist", kStatusCritical},
    {"3", "Invalid username", kStatusCritical},
    {"4", "Invalid password", kStatusCritical},
    {"5", "To many updates sent. Updates are blocked until 1 hour passes since last status of 5 returned.",
     kStatusCritical},
    {"6",
     "Account disabled due to violation of No-IP terms of service. Our terms of service can be viewed at "
     "http://www.no-ip.com/legal/tos",
     kStatusCritical},
    {"7",
     "Invalid IP. Invalid IP submitted is improperly formated, is a private LAN RFC 1918 address, or an abuse "
     "blacklisted address.",
     kStatusCritical},
    {"8", "Disabled / Locked hostname", kStatusCritical},
    {"9", "Host updated is configured as a web redirect and no update was performed.", kStatusCritical},
    {"10", "Group supplied does not exist", kStatusCritical},
    {"11", "DNS group update is successful", kStatusOk},
    {"12", "DNS group is current, no update performed.", kStatusOk},
    {"13", "Update client support not available for supplied hostname or group", kStatusCritical},
    {"14",
     "Hostname supplied does not have offline settings configured. Returned if sending offline=YES on a host that "
     "does not have any offline actions configured.",
     kStatusCritical},
    {"99", "Client disabled. Client should exit and not perform any more updates without user intervention.",
     kStatusCritical},
    {"100", "User input error usually returned if missing required request parameters", kStatusCritical},
};

class NoIPObj final : public provider::RecordProviderObj<INoIPObj, plugins::kNoIP, NoIpSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kNoIpUpdateHost) +
            "/dns?username=###USERNAME###&password=###PASSWORD###&ip=###IP###",
        {{provider::kIpPlaceholder, address},
         {provider::kUserNamePlaceholder, settings_.user},
         {provider::kPasswordPlaceholder, settings_.password}});
    // TrimmedEach strips white space around each entry, and JoinEncoded joins the entries with
    // commas. For example, {"a.example.org", " b.example.org\n"} becomes
    // hostname=a.example.org,b.example.org.
    if (!settings_.hosts.empty()) url += "&hostname=" + provider::JoinEncoded(provider::TrimmedEach(settings_.hosts));
    if (!settings_.groups.empty()) url += "&group=" + provider::JoinEncoded(provider::TrimmedEach(settings_.groups));
    return Exchange(url, {}, [](const provider::Reply& reply, std::string& message) {
      return NoIPReplyParser().Parse(reply.body, message);
    });
  }
};

}  // namespace

int16_t NoIPReplyParser::Parse(std::string_view body, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  // Starts at Unknown, so a body with no recognised line returns Unknown with an empty message.
  // Each matched code is then combined in: codes 1 and 5 end Critical, and codes 12 and 11 end OK.
  int16_t status = kStatusUnknown;
  for (const std::string_view line : provider::ReplyLines(body)) {
    const size_t colon = line.find(':');
    // Splitting at the first colon keeps the digits in a name such as "host12.example.org:12" out
    // of the code lookup.
    if (colon == std::string_view::npos) continue;
    const ReplyCode* code = provider::FindWhole(line.substr(colon + 1), kReplyCodes);
    if (code == nullptr) continue;
    // The name and its colon are kept before the code's message, so "b.example.org:5" shows as
    // "b.example.org:" followed by the message for code 5.
    if (!errorText.empty()) errorText += '\n';
    errorText += line.substr(0, colon + 1);
    errorText += code->message;
    status = provider::WorseStatus(status, code->status);
  }
  return status;
}

com::HRESULT CreateNoIPObj(const com::Guid& iid, void** out) { return com::CreateComObject<NoIPObj>(iid, out); }

}  // namespace velmora::solvane
