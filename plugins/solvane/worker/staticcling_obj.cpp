/*
 * Sends the StaticCling update in one of two modes chosen by the record, and grades the reply by
 * the first table sentence found in it. In plain mode the password goes in the query. In challenge
 * mode Update first fetches the challenge page, strips its line ends, sends StaticClingResponse's
 * digest in place of the password and adds the challenge as its own parameter. Any other mode, a
 * failed fetch, an empty challenge or a failed digest returns E_FAIL with Error, and no update is
 * sent.
 */
#include "plugins/solvane/worker/staticcling_obj.h"

#include "platform/crypto/md5.h"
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

// In this order: the first sentence the body holds decides.
constexpr provider::ReplyWord kReplySentences[] = {
    {"Success.", kStatusOk},
    {"Success.*", kStatusOk},
    {"Required info missing.", kStatusCritical},
    {"Invalid IP.", kStatusCritical},
    {"Invalid characters.", kStatusCritical},
    {"Bad password.", kStatusCritical},
    {"Account locked.", kStatusCritical},
    {"DB error.", kStatusCritical},
};

class StaticClingObj final
    : public provider::RecordProviderObj<IStaticClingObj, plugins::kStaticCling, StaticClingSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    const std::string host = "http://" + std::string(kStaticClingUpdateHost);
    std::string url;
    if (settings_.mode == kStaticClingPlain) {
      url = provider::FillTemplate(host + "/update.html?login=###ID###&pass=###PASS###&ip=###IP###",
                                   {{provider::kIpPlaceholder, address},
                                    {"###ID###", settings_.login},
                                    {"###PASS###", settings_.password}});
    } else if (settings_.mode == kStaticClingChallenge) {
      // Set before the fetch, so every early E_FAIL below reports Error. The plain path leaves the
      // status to Exchange.
      status_ = plugins::kStatusError;
      const auto page = Fetch(host + "/chal.html", {});
      if (!page) return com::E_FAIL;
      // "\r\nc0ffee42\r\n" gives the challenge "c0ffee42". A page of only line ends such as
      // "\n\n\r\n" gives an empty challenge and stops at the next check.
      const std::string challenge(provider::WithoutLineEnds(page->body));
      if (challenge.empty()) return com::E_FAIL;
      const std::optional<std::string> response = StaticClingResponse(challenge, settings_.password);
      if (!response) return com::E_FAIL;
      url = provider::FillTemplate(host + "/update.html?login=###ID###&pass=###PASS###&chal=###CHAL###&ip=###IP###",
                                   {{provider::kIpPlaceholder, address},
                                    {"###ID###", settings_.login},
                                    {"###PASS###", *response},
                                    {"###CHAL###", challenge}});
    } else {
      status_ = plugins::kStatusError;
      return com::E_FAIL;
    }
    return Exchange(url, {}, [](const provider::Reply& reply, std::string& message) {
      return StaticClingReplyParser().Parse(reply.body, message);
    });
  }
};

}  // namespace

std::optional<std::string> StaticClingResponse(std::string_view challenge, std::string_view password) {
  std::string passwordDigest;
  // The password's digest is taken as hex text and appended to the challenge before the outer
  // digest is taken. If either digest fails, the result is nullopt.
  if (!crypto::Md5Hex(password, passwordDigest)) return std::nullopt;
  std::string response;
  if (!crypto::Md5Hex(std::string(challenge) + passwordDigest, response)) return std::nullopt;
  return response;
}

int16_t StaticClingReplyParser::Parse(std::string_view body, std::string& errorText) const {
  if (body.empty()) return kStatusError;
  for (const auto& row : kReplySentences) {
    // Plain case-sensitive substring search: "Success" without its full stop matches no row.
    if (body.find(row.word) != std::string_view::npos) {
      errorText += body;
      return row.status;
    }
  }
  return kStatusUnknown;
}

com::HRESULT CreateStaticClingObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<StaticClingObj>(iid, out);
}

}  // namespace velmora::solvane
