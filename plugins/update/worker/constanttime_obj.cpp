/*
 * Builds the ConstantTime worker, which sends no address and uses a fixed URL. ReadSettings only
 * turns the user and password into a Basic header, and each Update passes the URL, that header and
 * a parsing lambda to the base class's Exchange. ConstanttimeReplyParser decides mostly by HTTP
 * status, reading the body's first line only for status 500 and above.
 */
#include "plugins/update/worker/constanttime_obj.h"

#include "plugins/update/provider/basic_credentials.h"
#include "plugins/update/provider/provider_obj.h"
#include "plugins/update/provider/reply_formats.h"
#include "plugins/update/provider/reply_words.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"

namespace velmora::update {

namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// The codes a server error names on its first line, and what each means.
struct ServerErrorCode {
  std::string_view word;
  std::string_view text;
};
// Compared whole against the first line of a server-error body.
constexpr ServerErrorCode kServerErrorCodes[] = {
    {"0100", "Unable to determine the client's IP address"},
    {"0200", "An internal error occurred"},
    {"0201", "Dynamic DNS updater is temporarily down for maintenance"},
    {"0301", "User is a customer, but unable to find any domains associated with the user\u2019s account"},
};

constexpr int kHttpOk = 200;
constexpr int kHttpUnauthorized = 401;
constexpr int kHttpServerError = 500;

class ConstanttimeObj final : public provider::ProviderObj<IConstanttimeObj, plugins::kConstanttime> {
 protected:
  bool ReadSettings(plugins::SettingsReader& record) override {
    ConstanttimeSettings settings;
    if (!ReadConstanttimeSettings(record, settings)) return false;
    authorization_ = provider::BasicAuthorizationHeader(settings.user, settings.password);
    return true;
  }

  // The address is not sent: the provider takes the one the request comes from.
  com::HRESULT Update(const std::string& /*address*/) override {
    std::string url = "http://";
    url += kConstanttimeUpdateHost;
    url += "/dyndns/update";
    return Exchange(url, authorization_, [](const provider::Reply& reply, std::string& message) {
      return ConstanttimeReplyParser().Parse(reply.httpStatus, reply.body, message);
    });
  }

 private:
  // Until a record has been read, updates carry the empty Basic header.
  std::string authorization_{provider::kEmptyBasicHeader};
};

}  // namespace

int16_t ConstanttimeReplyParser::Parse(int httpStatus, std::string_view body, std::string& errorText) const {
  // An empty body is an Error even when the status is 200.
  if (body.empty()) return kStatusError;
  if (httpStatus == kHttpOk) {
    errorText += "Success :)";
    return kStatusOk;
  }
  if (httpStatus == kHttpUnauthorized) {
    errorText += "Authentication error";
    return kStatusCritical;
  }
  const std::string_view code = provider::FirstLine(body);
  // Below 500 (for example 404), or with an empty first line, the whole body becomes the message
  // and the status is Unknown.
  if (httpStatus < kHttpServerError || code.empty()) {
    errorText += body;
    return kStatusUnknown;
  }
  const ServerErrorCode* known = provider::FindWhole(code, kServerErrorCodes);
  // An unlisted code, for example "0999" on a 503 reply, gives Unknown and adds no text.
  if (known == nullptr) return kStatusUnknown;
  // For example, a 503 whose first line is 0201 reports the maintenance text as Critical.
  errorText += known->text;
  return kStatusCritical;
}

com::HRESULT CreateConstanttimeObj(const com::Guid& iid, void** out) {
  return com::CreateComObject<ConstanttimeObj>(iid, out);
}

}  // namespace velmora::update
