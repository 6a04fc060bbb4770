/*
 * Sends a BLRF address update and turns the reply into a status. Update fills a URL template with
 * the settings and the address, then passes it to Exchange together with a callback. The callback
 * hands the reply body to BLRFReplyParser. The parser looks for an error code and an error text
 * inside the body, maps the code through kErrorCodes, and appends a readable message to the error
 * text.
 */
#include "plugins/solvane/worker/blrf_obj.h"

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_words.h"

namespace velmora::solvane {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// The codes "0" and "1001" count as success, and the other three as critical. A code found in the
// body but missing from this table gives kStatusUnknown with no message added.
constexpr provider::ReplyWord kErrorCodes[] = {
    {"0", kStatusOk}, {"1001", kStatusOk}, {"1000", kStatusCritical}, {"1003", kStatusCritical}, {"1050", kStatusCritical},
};

class BLRFObj final : public provider::RecordProviderObj<IBLRFObj, plugins::kBLRF, BlrfSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    // Each placeholder in the template is replaced by its value: the address and the domain, hash
    // and password from the settings.
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kBlrfUpdateHost) +
            "/update.php?user_domain=###UDOMAIN###&user_pass=###UPASS###&user_hash=###UHASH###&ip_address=###IP###",
        {{provider::kIpPlaceholder, address},
         {"###UDOMAIN###", settings_.domain},
         {"###UHASH###", settings_.userHash},
         {"###UPASS###", settings_.userPassword}});
    // The parser's return value becomes the status, and any text it appends to message goes with
    // it.
    return Exchange(url, {}, [](const provider::Reply& reply, std::string& message) {
      return BLRFReplyParser().Parse(reply.body, message);
    });
  }
};

// The text between `open` (searched from `from`) and the next `close`; empty when either is
// missing. `end` receives where `close` was found.
std::string_view Between(std::string_view body, size_t from, std::string_view open, std::string_view close,
                         size_t& end) {
  // Example: in "<!-- ERROR:1000:x" with from 0, "ERROR:" is found at 5, the text begins at 11,
  // the ':' is at 15, so the result is "1000" and end is 15.
  const size_t start = body.find(open, from);
  if (start == std::string_view::npos) return {};
  const size_t begin = start + open.size();
  end = body.find(close, begin);
  if (end == std::string_view::npos) return {};
  return body.substr(begin, end - begin);
}

}  // namespace

// Example: the body "<!-- ERROR:1000:STR_ERROR:bad login-->" gives code "1000" and text "bad
// login", appends "Error code: <1000>; Error string: <bad login>." and returns kStatusCritical. An
// empty body returns kStatusError and appends nothing.
int16_t BLRFReplyParser::Parse(std::string_view body, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  std::string_view code;
  std::string_view text;
  // An "ERROR:" at the very start is not the comment's.
  if (const size_t start = body.find("ERROR:"); start != std::string_view::npos && start > 0) {
    size_t codeEnd = 0;
    code = Between(body, start, "ERROR:", ":", codeEnd);
    size_t textEnd = 0;
    // The text is searched only after the ':' that ends the code, so an earlier "STR_ERROR:"
    // cannot be taken.
    if (!code.empty()) text = Between(body, codeEnd, "STR_ERROR:", "-->", textEnd);
  }
  // A body with no code or no text is unreadable: a fixed message is appended and the status is
  // unknown.
  if (code.empty() || text.empty()) {
    errorText += kBlrfUnreadableReply;
    return kStatusUnknown;
  }
  const provider::ReplyWord* row = nullptr;
  // The codes in the table are distinct, so at most one row matches.
  for (const auto& entry : kErrorCodes) {
    if (entry.word == code) row = &entry;
  }
  if (row == nullptr) return kStatusUnknown;
  // The message is appended, not assigned, so any text already in errorText stays in front of it.
  errorText += "Error code: <";
  errorText += code;
  errorText += ">; Error string: <";
  errorText += text;
  errorText += ">.";
  return row->status;
}

// Creates the worker class; BLRFObj itself is visible only inside this file.
com::HRESULT CreateBLRFObj(const com::Guid& iid, void** out) { return com::CreateComObject<BLRFObj>(iid, out); }

}  // namespace velmora::solvane
