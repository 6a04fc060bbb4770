/*
 * Implements the class-independent part of every update worker. SetProxy's text becomes the proxy
 * setting, and the resets empty the error text, the proxy and, for ResetState, the status. Fetch
 * makes the single GET that Exchange builds on. It returns a reply only when it is usable, and
 * otherwise appends a reason to the caller's text.
 */
#include "plugins/update/provider/provider_obj.h"

namespace velmora::provider {

namespace {
constexpr char kEmptyReplyText[] = "the server's reply has no body";
}  // namespace

bool ReadFlag(plugins::SettingsReader& record, bool& flag) { return record.Flag(flag); }

void ProviderState::ApplyProxy(std::string_view text) {
  // A text that SplitProxySetting rejects keeps the previous proxy, not an empty one.
  if (auto setting = http::SplitProxySetting(text)) proxy_ = std::move(*setting);
}

void ProviderState::ClearMessageAndProxy() {
  errorText_.clear();
  proxy_ = {};
}

void ProviderState::ResetState() {
  ClearMessageAndProxy();
  status_ = plugins::kStatusUnknown;
}

bool ProviderState::HasProxy() const { return http::ProxyServerFor(proxy_).has_value(); }

std::optional<http::Response> ProviderState::Fetch(const std::string& url, const std::string& extraHeader,
                                                   std::string* failure) const {
  http::Request request;
  request.url = url;
  request.extraHeader = extraHeader;
  request.proxy = http::ProxyServerFor(proxy_);
  http::Response response = http::Fetch(request);
  // A reply counts only when it completed, has a status line (status not negative) and a non-empty
  // body.
  if (response.completed && response.status >= 0 && !response.body.empty()) return response;
  // The reason is appended, not assigned, because Exchange passes the error text that the parser
  // also writes to.
  if (failure) *failure += response.completed ? kEmptyReplyText : response.error;
  return std::nullopt;
}

std::string ProviderState::UnexpectedStatusText(int status) {
  return "the server answered with HTTP status " + std::to_string(status);
}

}  // namespace velmora::provider
