/*
 * Updates one DnsExit host: the worker sends login, password, host and address in one GET URL.
 * DnsExitReplyParser reads the reply's second line as "<code>=<text>". The host opens the message,
 * the text follows, and the code's number picks the status.
 */
#include "plugins/brantix/worker/dnsexit_obj.h"

#include <cstdlib>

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

class DnsExit final : public provider::RecordProviderObj<IDnsExit, plugins::kDnsExit, DnsExitSettings> {
 protected:
  com::HRESULT Update(const std::string& address) override {
    const std::string url = provider::FillTemplate(
        std::string("http://") + std::string(kDnsExitUpdateHost) +
            "/RemoteUpdate.sv?login=###LOGIN###&password=###PASSWORD###&host=###HOST###&myip=###IP###",
        {{provider::kIpPlaceholder, address},
         {provider::kHostPlaceholder, settings_.host},
         {"###LOGIN###", settings_.user},
         {provider::kPasswordPlaceholder, settings_.password}});
    return Exchange(url, {}, [this](const provider::Reply& reply, std::string& message) {
      return DnsExitReplyParser().Parse(reply.body, settings_.host, message);
    });
  }
};

// A code read as a signed decimal number from its start; no digits count as 0.
long CodeValue(std::string_view code) {
  const std::string text(code);
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

int16_t DnsExitReplyParser::Parse(std::string_view body, std::string_view host, std::string& errorText) const {
  // An empty body returns Error before anything is added to the message.
  if (body.empty()) return kStatusError;
  // The host is added first, so every outcome after a non-empty body names the host.
  provider::AppendHostEntry(errorText, host, {});
  const size_t lineFeed = body.find('\n');
  if (lineFeed == std::string_view::npos) {
    // A one-line reply is reported whole, without a trailing carriage return.
    errorText += provider::WithoutTrailingCr(body);
    return kStatusUnknown;
  }
  const std::string_view rest = body.substr(lineFeed + 1);
  // The first '=' anywhere after the first line feed splits code from text, even if it lies beyond
  // the second line.
  const size_t equals = rest.find('=');
  if (equals == std::string_view::npos) {
    errorText += provider::WithoutLineEnds(rest);
    return kStatusUnknown;
  }
  errorText += provider::WithoutLineEnds(rest.substr(equals + 1));
  // Example: "ok\n 1 =IP unchanged\r\n" gives the message text "IP unchanged" and the code "1",
  // which is OK. A code "3" gives Critical, and a code of letters reads 0, which is OK.
  const std::string_view code = provider::TrimWhiteSpace(rest.substr(0, equals));
  if (code.empty()) return kStatusUnknown;
  const long value = CodeValue(code);
  return value == 0 || value == 1 ? kStatusOk : kStatusCritical;
}

com::HRESULT CreateDnsExit(const com::Guid& iid, void** out) { return com::CreateComObject<DnsExit>(iid, out); }

}  // namespace velmora::brantix
