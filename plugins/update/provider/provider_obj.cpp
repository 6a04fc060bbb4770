#include "plugins/update/provider/provider_obj.h"

namespace velmora::provider {

bool ReadFlag(plugins::SettingsReader& record, bool& flag) { return record.Flag(flag); }

void ProviderState::ApplyProxy(std::string_view text) {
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

std::optional<http::Response> ProviderState::Fetch(const std::string& url, const std::string& extraHeader) const {
  http::Request request;
  request.url = url;
  request.extraHeader = extraHeader;
  request.proxy = http::ProxyServerFor(proxy_);
  http::Response response = http::Fetch(request);
  if (!response.completed || response.status < 0 || response.body.empty()) return std::nullopt;
  return response;
}

}  // namespace velmora::provider
